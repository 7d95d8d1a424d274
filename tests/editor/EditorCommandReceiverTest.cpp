// The editor window answers the main menu's commands by name along the command chain, validates
// them by what can run now, and never claims a key the menu already holds.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "editor/FindBar.h"
#include "platform/Commands.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"
#include "EditorTestSupport.h"
#include "support/TestMain.h"
#include "writing/TavelinWritingDocument.h"

#include <QAction>
#include <QClipboard>
#include <QMainWindow>

// Runs the editor window's commands by name through Commands::perform and Commands::validate,
// starting from the text view, and checks what they do to the document, clipboard, settings and
// window. Each test first calls open(), which fills the document and controller that view() and
// valid() depend on. cleanup() then takes both down, so no test sees another's window. The last
// test also supplies its own menu, which has to be installed before open() creates the window.
class EditorCommandReceiverTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TavelinDocument> document;
    // Not deleted by the test; it is set to null once the document is gone, so no stale pointer
    // reaches the next test.
    EditorWindowController *controller = nullptr;

    void open(const QString &text)
    {
        document = EditorTest::plainDocument(text);
        controller = EditorTest::showInEditor(*document);
        QVERIFY(controller);
    }
    EditorTextView *view() const { return controller->textView(); }
    bool valid(const char *command, int tag = 0) const
    {
        return Commands::validate(QLatin1String(command), tag, view());
    }

private slots:
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        DocumentWritingTools::install();
    }
    void cleanup()
    {
        // The installer set by the menu test captures that test's local counter by reference, so
        // it must not outlive the test and run for a later window.
        EditorWindowController::menuInstaller = {};
        document.reset();
        controller = nullptr;
    }

    // One continuous sequence: each step starts from the text, selection, history and clipboard
    // the step before left behind.
    void editCommandsFollowTheSelectionAndTheHistory()
    {
        open(QStringLiteral("one two"));
        QVERIFY(!valid("undo"));
        QVERIFY(!valid("redo"));
        QVERIFY(!valid("cut"));
        QVERIFY(!valid("copy"));
        QVERIFY(valid("selectAll"));
        QTest::keyClicks(view(), QStringLiteral("ab"));
        QVERIFY(valid("undo"));
        // Undo ends the typing run and takes it back whole, through the document's history.
        QVERIFY(Commands::perform(QStringLiteral("undo"), 0, view()));
        QCOMPARE(document->text(), QStringLiteral("one two"));
        QVERIFY(valid("redo"));
        QVERIFY(Commands::perform(QStringLiteral("redo"), 0, view()));
        // The caret stood at the start when the keys were typed, so the letters land before "one
        // two".
        QCOMPARE(document->text(), QStringLiteral("abone two"));
        QVERIFY(Commands::perform(QStringLiteral("selectAll"), 0, view()));
        QVERIFY(valid("cut") && valid("copy"));
        QVERIFY(Commands::perform(QStringLiteral("cut"), 0, view()));
        QCOMPARE(document->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abone two"));
        QVERIFY(valid("paste"));
        QVERIFY(Commands::perform(QStringLiteral("paste"), 0, view()));
        QCOMPARE(document->text(), QStringLiteral("abone two"));
        // With the clipboard empty, paste must be refused although the text view can still take
        // text.
        QGuiApplication::clipboard()->clear();
        QVERIFY(!valid("paste"));
    }

    void windowCommandsRunByName()
    {
        open(QStringLiteral("Hello"));
        QVERIFY(Commands::perform(QStringLiteral("performFindPanelAction"), 1, view()));
        QTRY_VERIFY(controller->scrollView()->isFindBarVisible());
        // The tag is part of the question: the same command is accepted with 1 above and refused
        // with 7.
        QVERIFY(!valid("performFindPanelAction", 7));
        QVERIFY(Commands::perform(QStringLiteral("toggleMode"), 0, view()));
        QVERIFY(controller->isEditing());
        QVERIFY(Commands::perform(QStringLiteral("toggleTools"), 0, view()));
        QVERIFY(controller->toolsVisible());
        // The size is a shared setting, so the checks are relative to its current value, and the
        // decrease leaves it as it was found.
        const double size = Settings::shared().fontSize();
        QVERIFY(Commands::perform(QStringLiteral("increaseFont"), 0, view()));
        QCOMPARE(Settings::shared().fontSize(), size + 1);
        QVERIFY(Commands::perform(QStringLiteral("decreaseFont"), 0, view()));
        QCOMPARE(Settings::shared().fontSize(), size);
        // What the window doesn't know goes on along the chain.
        QCOMPARE(controller->validateCommand(QStringLiteral("nonsense"), 0), std::nullopt);
        // The answer has three states: no value means the command is not the window's, while true
        // or false is its verdict. The explicit optional gives QCOMPARE the same type on both
        // sides.
        QCOMPARE(controller->validateCommand(QStringLiteral("close"), 0), std::optional<bool>(true));
    }

    void menuKeysAreNeverClaimedTwice()
    {
        int menuFinds = 0;
        EditorWindowController::menuInstaller = [&](QMainWindow &window, TavelinDocument &) {
            // Being a child of the window, the action is found by the count below and is destroyed
            // with the window.
            auto *find = new QAction(&window);
            find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
            QObject::connect(find, &QAction::triggered, [&] { ++menuFinds; });
            window.addAction(find);
        };
        open(QStringLiteral("Hello"));
        // Each action adds 1 if it holds Ctrl+F. The menu's action accounts for one, so a total of
        // 2 would mean the window had claimed the key too.
        int holders = 0;
        for (const QAction *action : controller->window()->findChildren<QAction *>())
            holders += action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(holders, 1);
        // The key is not ambiguous: the menu's action fires; the window's other keys still work.
        QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
        // Qt does not emit triggered for an ambiguous shortcut, so a second active holder would
        // leave this at 0.
        QCOMPARE(menuFinds, 1);
        // This key is not in the installed menu, so the window must still answer it itself.
        QTest::keyClick(view(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(controller->isEditing());
    }
};

TAVELIN_TEST_MAIN(EditorCommandReceiverTest)
#include "EditorCommandReceiverTest.moc"
