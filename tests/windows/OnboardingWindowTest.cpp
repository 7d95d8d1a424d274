// The first-run introduction as the user meets it: its pages and buttons, every way out giving
// one callback with the right answer, Return walking on the primary button whatever has the
// focus, the rule under high contrast, and the texts following a language change.
#include "app/settings/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"
#include "support/TestMain.h"
#include "windows/OnboardingPreferences.h"
#include "windows/OnboardingWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Keeps each answer in the order given, so one comparison checks both the value and that it came
// just once. The callback holds a pointer to this object, which is why the tests declare it before
// the window: it is then destroyed after it.
struct Finishes {
    QList<bool> values;
    std::function<void(bool)> callback()
    {
        return [this](bool value) { values << value; };
    }
};

// Finds a button by object name and gives null when there is none. The callers use the result
// unchecked, so a button renamed in the window must be renamed here too.
QPushButton *button(OnboardingWindow &window, const char *name)
{
    return window.findChild<QPushButton *>(QString::fromLatin1(name));
}

// A child of a hidden window never counts as visible, so the window has to be presented first. The
// names come out in the order of the loop, not of the layout, and the expected lists follow that
// order.
QStringList visibleButtons(OnboardingWindow &window)
{
    QStringList names;
    for (const char *name : {"skip", "back", "settings", "primary"})
        if (button(window, name)->isVisible())
            names << QString::fromLatin1(name);
    return names;
}
}

class OnboardingWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row. The contrast probe and the language belong to the
    // whole process, so without this a Russian text or a forced contrast would carry over into the
    // next window.
    void cleanup()
    {
        Accessibility::setIncreaseContrastProbe({});
        Settings::shared().setLanguage(AppLanguage::en);
    }

    void theFlagIsStoredUnderItsKey()
    {
        QTemporaryDir folder;
        Defaults defaults(folder.filePath("defaults.ini"));
        const OnboardingPreferences preferences {&defaults};
        QVERIFY(!preferences.isComplete());
        preferences.complete();
        QVERIFY(preferences.isComplete());
        // Reads the flag by its literal key through a second Defaults on the same path. A renamed
        // key fails here, while a round trip through OnboardingPreferences alone would still pass.
        QCOMPARE(Defaults(folder.filePath("defaults.ini")).boolean("didFinishOnboarding"), true);
    }

    void theWindowIsBuiltHiddenAtItsSize()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        QVERIFY(!window->isVisible());
        QCOMPARE(window->size(), QSize(580, 580));
        QCOMPARE(window->windowTitle(), L("onboardingWindow"));
        QCOMPARE(window->page(), 0);
    }

    void eachPageShowsItsStepAndButtons_data()
    {
        // The rows below store translated button texts, and they are built before the test body
        // runs, so the language has to be set here as well.
        Settings::shared().setLanguage(AppLanguage::en);
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("primary");
        QTest::newRow("first page: skip and next") << 0 << "Step 1 of 3" << QStringList {"skip", "primary"} << L("onboardingNext");
        QTest::newRow("second page: back and next") << 1 << "Step 2 of 3" << QStringList {"back", "primary"} << L("onboardingNext");
        QTest::newRow("last page: back, settings and start")
            << 2 << "Step 3 of 3" << QStringList {"back", "settings", "primary"} << L("onboardingStart");
    }

    void eachPageShowsItsStepAndButtons()
    {
        QFETCH(int, page);
        QFETCH(QString, step);
        QFETCH(QStringList, buttons);
        QFETCH(QString, primary);
        Settings::shared().setLanguage(AppLanguage::en);
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        window->present();
        // The window opens on page 0, so page n takes n clicks: two lead to the last page, and a
        // third would finish. That is why no answer may have come by the end.
        for (int i = 0; i < page; ++i)
            button(*window, "primary")->click();
        QCOMPARE(window->page(), page);
        QCOMPARE(window->findChild<QLabel *>("step")->text(), step);
        QCOMPARE(visibleButtons(*window), buttons);
        QCOMPARE(button(*window, "primary")->text(), primary);
        // The key is made from the page number, so page 2 is compared with onboardingTitle2.
        QCOMPARE(window->findChild<QLabel *>("title")->text(), L("onboardingTitle" + QString::number(page)));
        QVERIFY(finishes.values.isEmpty());
    }

    // Only the settings button answers true; leaving by any other way, Start included, answers
    // false.
    void everyWayOutFinishesOnceWithItsAnswer_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("expected");
        QTest::newRow("close box on the first page") << "close" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Skip") << "skip" << false;
        QTest::newRow("Start on the last page") << "start" << false;
        QTest::newRow("Settings on the last page") << "settings" << true;
    }

    void everyWayOutFinishesOnceWithItsAnswer()
    {
        QFETCH(QString, way);
        QFETCH(bool, expected);
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        window->present();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (way == "close") {
            window->close();
        } else if (way == "escape") {
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else if (way == "skip") {
            button(*window, "skip")->click();
        } else {
            // Both ways left need the last page. Two clicks walk from 0 to 2, and the third click
            // takes the chosen exit.
            button(*window, "primary")->click();
            button(*window, "primary")->click();
            button(*window, way == "start" ? "primary" : "settings")->click();
        }
        QCOMPARE(finishes.values, QList<bool> {expected});
        QVERIFY(window->didFinish());
        QVERIFY(!window->isVisible());
        // Whatever comes late is ignored.
        window->finish(true);
        window->close();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        // Still one entry: had the late finish(true) got through after Skip, the list would read
        // false, true.
        QCOMPARE(finishes.values, QList<bool> {expected});
    }

    void returnThreeTimesFromAFocusedSkipButtonStarts()
    {
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        window->present();
        // A widget reports focus only in the active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button(*window, "skip")->setFocus();
        QTRY_VERIFY(button(*window, "skip")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Had Skip taken the key itself, the window would have finished with false and stayed on
        // page 0; the page number tells the two apart.
        QCOMPARE(window->page(), 1);
        QVERIFY(finishes.values.isEmpty());
        // Skip is hidden on the second page, so the focus may have moved or gone. With no focus
        // widget the key goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Return);
        QCOMPARE(window->page(), 2);
        // The settings button has the focus now: Return still starts.
        button(*window, "settings")->setFocus();
        QTest::keyClick(button(*window, "settings"), Qt::Key_Return);
        // The focused settings button would have answered true, so false proves that Start was
        // taken.
        QCOMPARE(finishes.values, QList<bool> {false});
    }

    void theRuleIsStrongerUnderHighContrast()
    {
        Accessibility::setIncreaseContrastProbe([] { return false; });
        Accessibility::invalidate();
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        window->present();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *rule = window->findChild<QWidget *>("rule");
        // Measures how far the rule stands out: the lightness at the middle of its top edge less
        // that of a pixel three below. The widget position is scaled by the device pixel ratio to
        // find the image pixel, so x = 290 becomes 580 at ratio 2; the offset of three is added
        // after that and counts image pixels.
        const auto ruleAlpha = [&] {
            const QImage image = window->grab().toImage();
            const QPoint at = rule->mapTo(window.get(), QPoint(rule->width() / 2, 0)) * image.devicePixelRatio();
            const QColor drawn = image.pixelColor(at);
            const QColor below = image.pixelColor(at + QPoint(0, 3));
            return drawn.lightness() - below.lightness();
        };
        const int weak = ruleAlpha();
        Accessibility::setIncreaseContrastProbe([] { return true; });
        Accessibility::invalidate();
        Settings::shared().setLanguage(AppLanguage::en);  // any change refreshes the window
        QCOMPARE(window->currentRuleAlpha(), OnboardingWindow::strongRuleAlpha);
        const int strong = ruleAlpha();
        // The floor of 10 keeps a nearly invisible weak rule from making the ratio easy to meet.
        // With weak at 12, strong has to be at least 37.
        QVERIFY2(weak > 10 && strong > 3 * weak, qPrintable(QString("%1 vs %2").arg(weak).arg(strong)));
    }

    void aLanguageChangeRelabelsAtOnceButNotTheBrand()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        Finishes finishes;
        std::unique_ptr<OnboardingWindow> window(OnboardingWindow::make(finishes.callback()));
        // The window is never presented in this test, so the new texts must arrive while it is
        // still hidden.
        const QString english = window->findChild<QLabel *>("title")->text();
        Settings::shared().setLanguage(AppLanguage::ru);
        const QString russian = window->findChild<QLabel *>("title")->text();
        QVERIFY(english != russian);
        // L() now answers in Russian, so this checks the right translation and not just that the
        // text changed.
        QCOMPARE(russian, L("onboardingTitle0"));
        QCOMPARE(window->findChild<QLabel *>("step")->text(), QString("Шаг 1 из 3"));
        bool brandKept = false;
        for (QLabel *label : window->findChildren<QLabel *>())
            brandKept = brandKept || label->text() == "TAVELIN";
        QVERIFY(brandKept);
    }
};

TAVELIN_TEST_MAIN(OnboardingWindowTest)
#include "OnboardingWindowTest.moc"
