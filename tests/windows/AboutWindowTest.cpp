/*
 * Checks the About window from its version text to the alert shown when the support post cannot be
 * opened. Two fake openers replace the desktop: one answers on a later turn of the event loop, the
 * other keeps its answers until the test releases them, so the window can be inspected in the
 * middle of an attempt. Both report no handler and refuse to open, so attempts here end in failure
 * after the deep link and then the browser were asked about. The interface language and the
 * contrast probe are shared by the whole process, so they have to be put back between tests.
 */
#include "support/TestMain.h"

#include "app/settings/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "windows/AboutWindow.h"

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
// Desktop operations whose answers the test releases when it wants.
struct HeldDesktop {
    // Counts handler queries, not attempts: one attempt without any handler makes two, for the
    // deep link and for the browser.
    int lookups = 0;
    QList<std::function<void()>> pending;

    // The returned opener keeps a pointer to this object, so the HeldDesktop must outlive the
    // window using it; the tests declare it first for that reason.
    SupportPostOpener opener()
    {
        return SupportPostOpener(
            [this](const QUrl &, std::function<void(std::optional<QString>)> done) {
                ++lookups;
                pending << [done] { done(std::nullopt); };
            },
            [](const QUrl &, const QString &, std::function<void(bool)> done) { done(false); });
    }
    void releaseAll()
    {
        // An answer may queue the next lookup, so each entry is taken out before it is called and
        // the list is tested afresh every round. Iterating over it directly would break when it
        // grows.
        while (!pending.isEmpty())
            pending.takeFirst()();
    }
};

// No handler for anything, answering on a later turn.
SupportPostOpener nothingInstalled()
{
    return SupportPostOpener(
        [](const QUrl &, std::function<void(std::optional<QString>)> done) {
            // The zero timer fires only when the event loop runs, so a click returns before the
            // answer and the tests have to wait for the alert.
            QTimer::singleShot(0, [done] { done(std::nullopt); });
        },
        [](const QUrl &, const QString &, std::function<void(bool)> done) { done(false); });
}
}

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and data row, so the Russian set by the language test does not leak
    // into the English texts expected elsewhere.
    void init() { Settings::shared().setLanguage(AppLanguage::en); }

    void versionPillShowsTheBuildsVersion()
    {
        AboutWindow window(nothingInstalled());
        const QString version = Bundle::infoValue(QStringLiteral("CFBundleShortVersionString"));
        const QString build = Bundle::infoValue(QStringLiteral("CFBundleVersion"));
        // The raw values are checked on their own because versionText() turns an empty one into a
        // dash.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
        QVERIFY(!build.isEmpty());
        const QString expected = QStringLiteral("Version %1 (%2)").arg(version, build);
        QCOMPARE(window.versionText(), expected);
        QStringList texts;
        for (const QLabel *label : window.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(expected));
        QVERIFY(texts.contains(Bundle::infoValue(QStringLiteral("NSHumanReadableCopyright"))));
        QCOMPARE(window.size(), QSize(440, 550));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
    }

    void missingValuesShowADash_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        // Each missing part gets its own dash, so a known version stays readable beside an unknown
        // build.
        QTest::newRow("no build") << "1.2.0" << "" << QString::fromUtf8("Version 1.2.0 (—)");
        QTest::newRow("neither") << "" << "" << QString::fromUtf8("Version — (—)");
    }

    void missingValuesShowADash()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(AboutWindow::versionText(version, build), text);
    }

    void escapeHidesAndTheSameWindowComesBack()
    {
        AboutWindow window(nothingInstalled());
        window.present();
        // Key handling depends on the window being active, so the test waits for that before it
        // sends Escape.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isVisible());
        // The window is a stack object and is presented again after hiding, so closing must not
        // delete it.
        QVERIFY(!window.testAttribute(Qt::WA_DeleteOnClose));
    }

    void twoQuickShortcutsStartOneAttempt()
    {
        HeldDesktop desktop;
        AboutWindow window(desktop.opener());
        window.present();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        // The first shortcut's lookup is still held, so the second shortcut and this click arrive
        // during a running attempt and must not start another lookup.
        window.supportButton()->click();
        QCOMPARE(desktop.lookups, 1);
        QVERIFY(window.openingSupport());
        QVERIFY(!window.supportButton()->isEnabled());
        desktop.releaseAll();  // the deep link has no handler: the browser is asked next
        QCOMPARE(desktop.lookups, 2);
        desktop.releaseAll();
        QVERIFY(!window.openingSupport());
        QVERIFY(window.supportButton()->isEnabled());
        QTRY_VERIFY(window.supportAlert());
        // Dismisses the alert before the window goes out of scope.
        window.supportAlert()->reject();
    }

    void closingDuringAnAttemptShowsNoAlert()
    {
        HeldDesktop desktop;
        AboutWindow window(desktop.opener());
        window.present();
        window.openSupport();
        window.close();
        // Released twice to cover both lookups, even if the second is queued only after the first
        // answer has returned.
        desktop.releaseAll();
        desktop.releaseAll();
        QVERIFY(!window.openingSupport());
        QVERIFY(!window.supportAlert());
        window.present();
        QVERIFY(window.supportButton()->isEnabled());
    }

    void failureAlertEndsInThePublicAddressAndCopiesIt()
    {
        // Seeds the clipboard with other text, so the final comparison can pass only if the copy
        // button wrote the address.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        AboutWindow window(nothingInstalled());
        window.present();
        window.supportButton()->click();
        QTRY_VERIFY(window.supportAlert());
        QMessageBox *alert = window.supportAlert();
        const QString address = SupportPostOpener::publicURL().toString();
        QCOMPARE(alert->windowTitle(), L(QStringLiteral("aboutSupportError")));
        QCOMPARE(alert->text(), L(QStringLiteral("aboutSupportErrorBody")) + QStringLiteral("\n\n") + address);
        QPushButton *copy = nullptr;
        for (QAbstractButton *button : alert->buttons())
            if (button->text() == L(QStringLiteral("aboutSupportCopy")))
                copy = qobject_cast<QPushButton *>(button);
        // The button is found by its translated caption; if none matches, the test stops here
        // before using a null pointer.
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QTRY_VERIFY(!window.supportAlert());
        QVERIFY(window.supportButton()->isEnabled());
    }

    void languageSwitchRetextsAtOnce()
    {
        AboutWindow window(nothingInstalled());
        Settings::shared().setLanguage(AppLanguage::ru);
        // No event loop runs between the switch and these checks, so the window has to update its
        // texts within setLanguage().
        QCOMPARE(window.supportButton()->text(), QString::fromUtf8("Поддержать Tavelin"));
        QVERIFY(window.versionText().startsWith(QString::fromUtf8("Версия ")));
        QCOMPARE(window.supportButton()->accessibleName(), L(QStringLiteral("aboutSupportAccessible")));
    }

    void increasedContrastStrengthensTheRule()
    {
        AboutWindow window(nothingInstalled());
        QCOMPARE(window.currentRuleAlpha(), 0.14);
        // Replaces the contrast answer for the whole process, and invalidate() follows each change
        // of the probe. The same window must then report 0.6 where it reported 0.14, without being
        // rebuilt.
        Accessibility::setIncreaseContrastProbe([] { return true; });
        Accessibility::invalidate();
        QCOMPARE(window.currentRuleAlpha(), 0.6);
        Accessibility::setIncreaseContrastProbe({});
        Accessibility::invalidate();
    }
};

TAVELIN_TEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
