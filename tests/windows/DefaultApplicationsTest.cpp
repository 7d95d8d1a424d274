/*
 * Tests the settings section that shows and changes the default application for file types,
 * together with its model. initTestCase points the XDG variables into a temporary folder and adds
 * two foreign desktop entries; before each test, init makes the other editor the handler of plain
 * text and removes Tavelin's own entry, so tests that need it install it first. Showing the
 * section starts an asynchronous refresh, and an assignment is followed by another one. Tests
 * therefore go through waitForRefresh() before they read labels, buttons or the model.
 */
#include "support/TestMain.h"

#include "app/settings/Settings.h"
#include "platform/ToolRunner.h"
#include "windows/DefaultApplicationsDesktop.h"
#include "windows/DefaultApplicationsSection.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The dot in the name and the Russian variant serve the name lookups below. The entry declares
// plain text only, which leaves RTF without a handler.
const QString otherEntry = QStringLiteral(
    "[Desktop Entry]\nType=Application\nName=Other Editor 2.0\nName[ru]=Другой редактор 2.0\n"
    "Exec=true %F\nMimeType=text/plain;\n");

// Creates the parent folders and replaces what the file held. A failed QVERIFY marks the test as
// failed but returns only from this helper, not from its caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Asks the tool directly, past the model under test, so an assignment can be confirmed
// independently. Trimming removes the newline that ends the tool's output.
QString xdgQuery(const QString &mimeType)
{
    return QString::fromUtf8(
               ToolRunner::run(QStringLiteral("/usr/bin/xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType}))
        .trimmed();
}
}

// Against the desktop's own xdg-mime, in an XDG environment of the suite's own.
class DefaultApplicationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    Settings &settings = Settings::shared();

    QString mimeapps() const { return root.filePath(QStringLiteral("config/mimeapps.list")); }
    QString ourEntry() const { return root.filePath(QStringLiteral("data/applications/tavelin.desktop")); }
    void installOurEntry()
    {
        // QFile::copy() refuses to overwrite, so an earlier copy has to go first. If there is
        // none, the failed removal does no harm.
        QFile::remove(ourEntry());
        QVERIFY(QFile::copy(QStringLiteral(TAVELIN_SOURCE_DIR "/resources/tavelin.desktop"), ourEntry()));
    }
    static void waitForRefresh(DefaultApplications &model)
    {
        // The spy sees only signals emitted after this line. Call this right after the action that
        // starts a refresh: one that has already finished would not count, and the wait would run
        // into its ten seconds.
        QSignalSpy refreshed(&model, &DefaultApplications::refreshed);
        QVERIFY(refreshed.wait(10000));
        // The signal alone is not taken as the end; the model must also have left both of its busy
        // states before a test reads it.
        QTRY_VERIFY(!model.refreshing() && !model.applying());
    }

private slots:
    void initTestCase()
    {
        // Child processes inherit these variables, so they must be in place before xdg-mime first
        // runs; otherwise it would read and change the user's own associations.
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("dirs")).toUtf8());
        // xdg-mime recognises the running desktop by such variables and may hand the work to that
        // desktop's tools. Without them it uses its generic handling of mimeapps.list, whatever
        // session the tests run in.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
        QDir().mkpath(root.filePath(QStringLiteral("data/applications")));
        writeFile(root.filePath(QStringLiteral("dirs/applications/other-editor.desktop")), otherEntry.toUtf8());
        // Lies in a subfolder on purpose: in a desktop file id the slash becomes a dash, so
        // acme/writer.desktop is known as acme-writer.desktop.
        writeFile(root.filePath(QStringLiteral("dirs/applications/acme/writer.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Acme Writer\nExec=true\n");
    }

    void init()
    {
        settings.setLanguage(AppLanguage::en);
        // Undoes whatever the previous test assigned; without this, a test could start with
        // Tavelin already the default.
        writeFile(mimeapps(), "[Default Applications]\ntext/plain=other-editor.desktop\n");
        QFile::remove(ourEntry());
    }

    void rowNamesTheHandlerInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("none");
        QTest::newRow("english") << int(AppLanguage::en) << "Other Editor 2.0" << "no application";
        QTest::newRow("russian") << int(AppLanguage::ru) << QString::fromUtf8("Другой редактор 2.0")
                                 << QString::fromUtf8("нет приложения");
    }

    void rowNamesTheHandlerInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, none);
        // Starts in the other language so that the later setLanguage() is a real change: the
        // English row begins in Russian and the Russian row in English.
        settings.setLanguage(language == AppLanguage::en ? AppLanguage::ru : AppLanguage::en);
        DefaultApplicationsSection section(settings);
        // Before the first answer arrives the row shows a dash instead of a name.
        QVERIFY(section.currentLabel(FileAssociation::text)->text().endsWith(QStringLiteral(" —")));
        section.show();
        waitForRefresh(section.applications());
        settings.setLanguage(AppLanguage::Value(language));
        // The language change alone asks the desktop again.
        waitForRefresh(section.applications());
        QCOMPARE(section.currentLabel(FileAssociation::text)->text(), L(QStringLiteral("defaultAppCurrent")) + ' ' + name);
        QCOMPARE(section.applications().names().value(FileAssociation::rtf), none);
        // Tavelin's entry is not installed in this test, so no type can count as assigned to it.
        QVERIFY(section.applications().assigned().isEmpty());
    }

    void withoutTheInstalledEntryNothingCanBeAssigned()
    {
        DefaultApplicationsSection section(settings);
        section.show();
        waitForRefresh(section.applications());
        QCOMPARE(section.footnote()->text(), L(QStringLiteral("defaultAppInstall")));
        for (FileAssociation kind : FileAssociation::allCases())
            QVERIFY(!section.button(kind)->isEnabled());
        // The buttons are disabled, so the model is called directly. It has to refuse at once,
        // with the error and alert present and no assignment started.
        section.applications().assign(FileAssociation::text);
        QCOMPARE(section.applications().error(), std::optional<QString>(L(QStringLiteral("defaultAppInstall"))));
        QVERIFY(section.alert());
        QVERIFY(!section.applications().applying());
        // Dismissing the alert is what clears the model's error.
        section.alert()->buttons().first()->click();
        QVERIFY(!section.applications().error());
    }

    void assigningMakesTavelinTheDefault()
    {
        installOurEntry();
        DefaultApplicationsSection section(settings);
        section.show();
        waitForRefresh(section.applications());
        QCOMPARE(section.footnote()->text(), L(QStringLiteral("defaultAppNote")));
        QVERIFY(section.currentLabel(FileAssociation::text)->text().endsWith(QStringLiteral("Other Editor 2.0")));
        QVERIFY(section.button(FileAssociation::text)->isEnabled());

        QTest::mouseClick(section.button(FileAssociation::text), Qt::LeftButton);
        // While it runs: the indicator in this row only, every button disabled.
        QCOMPARE(section.applications().applying(), std::optional<FileAssociation>(FileAssociation::text));
        for (FileAssociation kind : FileAssociation::allCases()) {
            // isVisible() is also false when a parent is hidden, so this comparison relies on the
            // section having been shown.
            QCOMPARE(section.progressIndicator(kind)->isVisible(), kind == FileAssociation::text);
            QVERIFY(!section.button(kind)->isEnabled());
        }
        // The assignment finishes first and the refresh that re-reads the desktop comes after it,
        // so the two are awaited in that order.
        QTRY_VERIFY_WITH_TIMEOUT(!section.applications().applying(), 10000);
        waitForRefresh(section.applications());

        QVERIFY(!section.applications().error());
        QFile list(mimeapps());
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The result is checked in three places: the file on disk, the answer of xdg-mime, and the
        // section's own button and label.
        QVERIFY(list.readAll().contains("text/plain=tavelin.desktop"));
        QCOMPARE(xdgQuery(QStringLiteral("text/plain")), QStringLiteral("tavelin.desktop"));
        QCOMPARE(section.button(FileAssociation::text)->text(), L(QStringLiteral("defaultAppActive")));
        QVERIFY(!section.button(FileAssociation::text)->isEnabled());
        QVERIFY(!section.progressIndicator(FileAssociation::text)->isVisible());
        QCOMPARE(section.currentLabel(FileAssociation::text)->text(), L(QStringLiteral("defaultAppCurrent")) + " Tavelin");
    }

    void anAnswerOtherThanTavelinAfterAssigningIsReported_data()
    {
        QTest::addColumn<bool>("toolSucceeds");
        // As xdg-mime does for an entry it cannot see: success, and nothing changed.
        QTest::newRow("accepted but not applied") << true;
        QTest::newRow("refused by the desktop") << false;
    }

    void anAnswerOtherThanTavelinAfterAssigningIsReported()
    {
        QFETCH(bool, toolSucceeds);
        installOurEntry();
        DesktopOperations operations = DesktopOperations::system();
        // Only the assigning step is replaced; lookups still go to the real desktop and keep
        // finding the other editor. Reported success and reported refusal must therefore both end
        // in the same "not applied" error.
        operations.setDefault = [toolSucceeds](const QString &, const QString &) { return toolSucceeds; };
        DefaultApplicationsSection section(settings, operations);
        section.show();
        waitForRefresh(section.applications());
        section.button(FileAssociation::text)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!section.applications().applying(), 10000);
        QCOMPARE(section.applications().error(), std::optional<QString>(L(QStringLiteral("defaultAppNotApplied"))));
        QVERIFY(section.alert());
        QCOMPARE(section.alert()->text(), L(QStringLiteral("defaultAppNotApplied")));
        QCOMPARE(section.alert()->windowTitle(), L(QStringLiteral("defaultAppError")));
        section.alert()->buttons().first()->click();
        QVERIFY(!section.applications().error());
        // The alert is already up before this refresh is awaited; afterwards the button must offer
        // the assignment again.
        waitForRefresh(section.applications());
        QCOMPARE(section.button(FileAssociation::text)->text(), L(QStringLiteral("defaultAppAssign")));
    }

    void aChangeMadeOutsideShowsWhenAWindowIsActivated()
    {
        installOurEntry();
        QWidget window;
        // Owned by the window on the stack, so it is not deleted by hand.
        auto *section = new DefaultApplicationsSection(settings, DesktopOperations::system(), &window);
        window.show();
        waitForRefresh(section->applications());
        QVERIFY(!section->applications().assigned().contains(FileAssociation::text));
        // Changes the association behind the model's back; nothing here tells the section about
        // it.
        writeFile(mimeapps(), "[Default Applications]\ntext/plain=tavelin.desktop\n");
        QWidget other;
        other.show();
        other.activateWindow();
        // Focus must really have moved to the other window, or activating the first one again
        // would be no change and would not prompt a new look at the desktop.
        QTRY_VERIFY(QGuiApplication::focusWindow() == other.windowHandle());
        window.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(section->applications().assigned().contains(FileAssociation::text), 10000);
        QCOMPARE(section->button(FileAssociation::text)->text(), L(QStringLiteral("defaultAppActive")));
    }

    void desktopEntryNamesAndIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("localized name") << "other-editor.desktop" << "ru" << QString::fromUtf8("Другой редактор 2.0");
        QTest::newRow("a dot in the name is kept") << "other-editor.desktop" << "en" << "Other Editor 2.0";
        QTest::newRow("vendor folder form") << "acme-writer.desktop" << "en" << "Acme Writer";
        // With no entry to read, the name falls back to the id without its .desktop ending.
        QTest::newRow("missing entry shows its id") << "gone-app.desktop" << "en" << "gone-app";
        // A refused id takes the same fallback, so it is still shown as text although no file is
        // looked up for it.
        QTest::newRow("path-like id refused") << "../x.desktop" << "en" << "../x";
    }

    void desktopEntryNamesAndIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QCOMPARE(Desktop::entryName(id, language), name);
        // This check and the two below do not depend on the row's data. The entry named here does
        // exist under its plain id, so the empty path comes from the leading "../".
        QVERIFY(Desktop::entryPath(QStringLiteral("../other-editor.desktop")).isEmpty());
        // A leading dash could be read as an option on a tool's command line, so such a string
        // must not count as a MIME type.
        QVERIFY(!Desktop::isMimeType(QStringLiteral("-x/y")));
        QVERIFY(!Desktop::isMimeType(QStringLiteral("text/plain; rm")));
    }
};

TAVELIN_TEST_MAIN(DefaultApplicationsTest)
#include "DefaultApplicationsTest.moc"
