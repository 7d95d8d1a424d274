// The menu bar from its table, the command chain that validates and runs its items, and the
// recent-documents submenu.
#include "app/ApplicationCommands.h"
#include "app/MainMenu.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "document/TavelinDocumentController.h"
#include "platform/Commands.h"
#include "platform/Defaults.h"

#include "support/TestMain.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
// Texts come back in bar order, so a position in this list is also the index that menuAt() takes.
QStringList titles(QMenuBar *bar)
{
    QStringList result;
    for (QAction *action : bar->actions())
        result << action->text();
    return result;
}

// at() needs an index inside the bar, and menu() is null for an action that opens no submenu, so
// callers must pass the position of a real menu.
QMenu *menuAt(QMenuBar *bar, int index)
{
    return bar->actions().at(index)->menu();
}

// True only if the file opened and all 4 bytes of "text" were accepted; the QFile closes itself on
// return, so the file is complete when the caller uses it.
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("text") == 4;
}
}

// The controller and the command receiver are shared by all the tests, so whatever a test changes
// in them lasts until init() resets it. A test that alters other shared state needs a reset there
// as well.
class MainMenuTest : public QObject {
    Q_OBJECT
    TavelinDocumentController controller;
    ApplicationCommands application;
    QTemporaryDir folder;
    // Built in initTestCase() because its file lies inside the temporary folder, which keeps the
    // recent list away from the user's own settings.
    std::unique_ptr<Defaults> recentStore;
    // Descriptions of errors that reached the application-wide presenter; a failed open is
    // recognised by this list growing.
    QStringList presented;

private slots:
    // Runs once, before the first init(), so the controller already has its private store when
    // init() clears the recent list. The presenter is replaced by one that only records, so an
    // error can be counted.
    void initTestCase()
    {
        recentStore = std::make_unique<Defaults>(folder.filePath("recent.ini"));
        controller.setDefaults(recentStore.get());
        Commands::setApplicationReceiver(&application);
        DocumentController::applicationErrorPresenter = [this](const Error &error) { presented << error.description; };
    }
    // Runs before every test and every data row. The language must go back to English because the
    // language test leaves Russian set, and the recent list must be empty for the first half of
    // recentDocuments().
    void init()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        controller.clearRecentDocuments();
        presented.clear();
    }

    // The menu column is the position in the bar, from 0 for Tavelin to 5 for help. A command name
    // and a tag together pick the action, the key gives its expected title, and shortcuts are
    // joined with "; ", so an empty string means that there is none.
    void menusFollowTheirTable_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("shortcuts");
        QTest::newRow("about, mouse only") << 0 << "about" << "showAbout" << 0 << "";
        QTest::newRow("settings") << 0 << "settings" << "showSettings" << 0 << "Ctrl+,";
        QTest::newRow("quit") << 0 << "quit" << "quit" << 0 << "Ctrl+Q";
        QTest::newRow("save as") << 1 << "saveAs" << "saveAs" << 0 << "Ctrl+Shift+S";
        QTest::newRow("export PDF") << 1 << "exportPDF" << "exportPDF" << 0 << "Ctrl+Shift+E";
        QTest::newRow("export RTF, mouse only") << 1 << "exportRTF" << "exportRTF" << 0 << "";
        QTest::newRow("new demo, mouse only") << 1 << "newDemo" << "newDemo" << 0 << "";
        QTest::newRow("redo") << 2 << "redo" << "redo" << 0 << "Ctrl+Shift+Z";
        // The three find items share one command and differ only in the tag, 1, 2 or 3, so the tag
        // has to take part in the lookup.
        QTest::newRow("find") << 2 << "find" << "performFindPanelAction" << 1 << "Ctrl+F";
        QTest::newRow("find next") << 2 << "findNext" << "performFindPanelAction" << 2 << "Ctrl+G";
        QTest::newRow("find previous") << 2 << "findPrevious" << "performFindPanelAction" << 3 << "Ctrl+Shift+G";
        QTest::newRow("writing tools") << 3 << "writingTools" << "toggleTools" << 0 << "Ctrl+Alt+I";
        QTest::newRow("revisions tab, mouse only") << 3 << "revisionsTab" << "showRevisions" << 0 << "";
        QTest::newRow("return to cursor") << 3 << "toCursor" << "returnToCursor" << 0 << "Ctrl+Alt+L";
        QTest::newRow("bigger, with Ctrl+= too") << 3 << "increaseFont" << "increaseFont" << 0 << "Ctrl++; Ctrl+=";
        QTest::newRow("full screen") << 3 << "fullscreen" << "fullscreen" << 0 << "F11";
        QTest::newRow("zoom, mouse only") << 4 << "zoom" << "zoom" << 0 << "";
        QTest::newRow("onboarding") << 5 << "onboardingWindow" << "showOnboarding" << 0 << "";
    }
    void menusFollowTheirTable()
    {
        QFETCH(int, menu);
        QFETCH(QString, key);
        QFETCH(QString, command);
        QFETCH(int, tag);
        QFETCH(QString, shortcuts);
        // Declared before the window, so the window and its menu bar are destroyed first, while
        // the MainMenu still exists.
        MainMenu menus(controller);
        QMainWindow window;
        menus.install(window);
        // The first title is a fixed word; the others go through L() and therefore follow the
        // current language.
        QCOMPARE(titles(window.menuBar()),
                 (QStringList {"Tavelin", L("file"), L("edit"), L("view"), L("window"), L("help")}));
        QAction *action = menus.action(command, tag);
        QVERIFY(action);
        // Compares pointers: the action found by command must be the very one placed in the
        // expected menu, not another with the same title.
        QVERIFY(menuAt(window.menuBar(), menu)->actions().contains(action));
        QCOMPARE(action->text(), L(key));
        QStringList keys;
        // PortableText spells keys the same on each platform and in each language, so the table
        // can hold plain strings. Order counts too: the row for bigger text expects Ctrl++ before
        // Ctrl+=.
        for (const QKeySequence &sequence : action->shortcuts())
            keys << sequence.toString(QKeySequence::PortableText);
        QCOMPARE(keys.join("; "), shortcuts);
    }

    // The switch builds a new menu bar instead of renaming the old one, and does so after
    // setLanguage() has returned. Code that holds an action or a bar across a language change
    // would be left with an old object.
    void languageSwitchRetitlesOneTurnLater()
    {
        MainMenu menus(controller);
        QMainWindow window;
        menus.install(window);
        // A QPointer turns null when the bar is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<QMenuBar> old = window.menuBar();
        const QStringList english = titles(old);
        const QString save = menus.action("save")->text();
        Settings::shared().setLanguage(AppLanguage::ru);
        QCOMPARE(menus.action("save")->text(), save);  // not inside the signal
        // QTRY_VERIFY runs the event loop, which the delayed rebuild needs. Replacement and
        // deletion are awaited separately because the old bar may outlive the swap.
        QTRY_VERIFY(window.menuBar() != old.data());
        QTRY_VERIFY(!old);
        const QStringList russian = titles(window.menuBar());
        QCOMPARE(russian.first(), QStringLiteral("Tavelin"));
        // Starts at 1 because title 0 is the same in both languages.
        for (int i = 1; i < russian.size(); ++i)
            QVERIFY2(russian[i] != english[i], qPrintable(russian[i]));
        QVERIFY(menus.action("save")->text() != save);
        QVERIFY(menus.action("increaseFont")->text() != QStringLiteral("increaseFont"));
    }

    void recentDocuments()
    {
        MainMenu menus(controller);
        QMenu recent;
        menus.fillRecent(recent);
        // Three actions: a disabled placeholder, a separator and the clear item.
        QCOMPARE(recent.actions().size(), 3);  // the empty form
        QCOMPARE(recent.actions()[0]->text(), L("noRecent"));
        QVERIFY(!recent.actions()[0]->isEnabled());
        QVERIFY(recent.actions()[1]->isSeparator());
        QCOMPARE(recent.actions()[2]->text(), L("clearRecent"));

        QDir(folder.path()).mkpath("one");
        QDir(folder.path()).mkpath("two");
        const QString first = folder.filePath("one/x.txt"), second = folder.filePath("two/x.txt");
        const QString ampersand = folder.filePath("a&b.txt");
        for (const QString &path : {first, second, ampersand})
            QVERIFY(writeFile(path));
        controller.noteNewRecentDocument(first);
        controller.noteNewRecentDocument(second);
        controller.noteNewRecentDocument(ampersand);
        // The path is spelled differently but leads to the first file, so that entry must move to
        // the top instead of appearing twice. Newest first, the list is now one/x.txt, a&b.txt,
        // two/x.txt.
        controller.noteNewRecentDocument(folder.filePath("one/../one/x.txt"));  // the same file again
        // Refilling the same menu must drop its old actions: three files, a separator and the
        // clear item make 5, while leftovers would make 8.
        menus.fillRecent(recent);
        QCOMPARE(recent.actions().size(), 5);
        QCOMPARE(recent.actions()[0]->toolTip(), first);
        // Qt reads a single & in an action's text as a mnemonic mark, so it has to be doubled to
        // appear.
        QCOMPARE(recent.actions()[1]->text(), QStringLiteral("a&&b.txt"));  // shown literally
        QCOMPARE(recent.actions()[2]->text(), QStringLiteral("x.txt"));
        QCOMPARE(recent.actions()[2]->toolTip(), second);
        // Files with the same name get the same text; only the tooltip, which holds the full path,
        // tells them apart.
        QCOMPARE(recent.actions()[0]->text(), recent.actions()[2]->text());

        // A file that is gone: the open's error, and the entry stays.
        QVERIFY(QFile::remove(second));
        // The error may arrive after trigger() returns, hence the wait on the recorded list.
        recent.actions()[2]->trigger();
        QTRY_COMPARE(presented.size(), 1);
        QVERIFY(controller.recentDocumentURLs().contains(second));

        recent.actions().last()->trigger();
        QVERIFY(controller.recentDocumentURLs().isEmpty());
    }

    void commandsRunOnlyWhereTheyAreValid()
    {
        MainMenu menus(controller);
        bool settingsShown = false;
        // Gives the shared receiver a handler with a visible effect, so the shortcut below can be
        // seen to arrive.
        application.add("showSettings", [&](int) { settingsShown = true; });

        // A window without a controller (the settings window): document commands are disabled.
        QWidget settingsWindow;
        menus.installShortcuts(settingsWindow);
        settingsWindow.show();
        settingsWindow.activateWindow();
        // The answers below depend on which window is active, and activation is asynchronous, so
        // it must be awaited.
        QTRY_VERIFY(QApplication::activeWindow() == &settingsWindow);
        for (const char *command : {"save", "exportPDF", "print", "saveAs"})
            QVERIFY2(!Commands::validate(command), command);
        QVERIFY(!Commands::validate("performFindPanelAction", 1));
        QVERIFY(!Commands::perform("save"));
        // The window has no menu bar, so the key can only work through installShortcuts(). An
        // application command still runs here, although the document commands are refused.
        QTest::keyClick(&settingsWindow, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(settingsShown);

        // A document's window: its document answers.
        Document *document = controller.newDocument();
        QVERIFY(document);
        document->showWindows();
        QWidget *window = document->windowControllers().front()->window();
        window->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == window);
        QVERIFY(Commands::validate("save"));
        QVERIFY(Commands::validate("exportRTF"));
        // A document answers for this window, but nothing has been edited yet, so there is nothing
        // to undo. Validation thus looks at the document's state as well as at its presence.
        QVERIFY(!Commands::validate("undo"));
        document->close();
    }
};

TAVELIN_TEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"
