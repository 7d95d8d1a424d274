// Typing into a Word document in the typewriter window: every edit is vetted against the package
// first, a refused one leaves no trace, text and package undo and redo together, and what reaches
// the text without vetting is brought into the package or taken back without an undo step.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"
#include "editor/EditorWindowController.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"
#include "writing/TavelinWritingDocument.h"

#include "document/word/WordTestSupport.h"
#include "EditorTestSupport.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {
// The three helpers nest as p(r(t(text))): a paragraph holding a run holding text. Nothing is
// escaped, so callers pass text that is already valid XML.
QByteArray p(const QByteArray &inner) { return "<w:p>" + inner + "</w:p>"; }
QByteArray r(const QByteArray &inner) { return "<w:r>" + inner + "</w:r>"; }
// Without xml:space="preserve" a space at either end of the text may be dropped on reading, and
// "café " below ends in one.
QByteArray t(const QByteArray &text) { return "<w:t xml:space=\"preserve\">" + text + "</w:t>"; }

// "ab", a drawing, "cd"; a table of two cells "x" and "y"; "end". Flat text: "ab\uFFFCcd\nx\ny\nend".
QByteArray drawingAndTable()
{
    // Offsets the tests use: the drawing is at 2, the first paragraph ends at 5, "x" is at 6, the
    // break between the cells at 7, "y" at 8, "end" starts at 10, and the text is 13 long.
    const QByteArray body = p(r(t("ab")) + r("<w:drawing/>") + r(t("cd")))
        + "<w:tbl><w:tr><w:tc>" + p(r(t("x"))) + "</w:tc><w:tc>" + p(r(t("y"))) + "</w:tc></w:tr></w:tbl>"
        + p(r(t("end")));
    return WordTest::makeDocx(WordTest::documentXml(body), WordTest::stylesXml(QByteArray()));
}

QByteArray oneParagraph(const QByteArray &text)
{
    return WordTest::makeDocx(WordTest::documentXml(p(r(t(text)))));
}

// Gives the raw XML, so a test can check the bytes that were written and not just the text read
// back from them.
QByteArray documentPart(const QByteArray &archive)
{
    return WordTest::entry(archive, QStringLiteral("word/document.xml"));
}
}

// Every test follows one pattern: open a package, change the text by key, clipboard, input method
// or directly, then compare document->text() with document->word()->text(). The two must agree
// after each edit, undo and redo.
class EditorWordTypingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TavelinDocument> document;
    // Not owned here; set by open() and cleared in cleanup().
    EditorWindowController *controller = nullptr;
    // Descriptions of the errors shown during the current test. Empty at the end means that no
    // edit was refused.
    QStringList presented;
    QTemporaryDir folder;

    void open(const QByteArray &bytes, int caret)
    {
        document = EditorTest::documentFrom(bytes, DocumentTypes::word);
        controller = EditorTest::showInEditor(*document);
        QVERIFY(controller);
        place(caret, caret);
    }

    // Equal arguments set a bare caret. Otherwise the text between them is selected, with the
    // caret at position.
    void place(int anchor, int position)
    {
        QTextCursor cursor = controller->textView()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        controller->textView()->setTextCursor(cursor);
    }

    EditorTextView *view() const { return controller->textView(); }
    UndoManager &undo() const { return *document->undoManager(); }

    // Saves to a file in the temporary folder and returns the bytes read back from it. Each call
    // writes to the same path, so a test keeps the bytes it needs for later.
    QByteArray saved()
    {
        const QString path = folder.filePath(QStringLiteral("saved.docx"));
        bool done = false;
        std::optional<Error> failure;
        document->save(path, DocumentTypes::word, SaveOperation::saveTo, [&](const std::optional<Error> &error) {
            failure = error;
            done = true;
        });
        // QTRY_VERIFY leaves the function with a bare return when it fails, which doesn't compile
        // in one that returns a QByteArray. The lambda returns void and so gives it a place to
        // stand.
        [&] { QTRY_VERIFY(done); }();
        if (failure)
            qWarning() << failure->description;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // A change of the text that no funnel path made.
    void changeOutside(int location, int length, const QString &replacement)
    {
        // The cursor works on the document itself, not through the view, so none of the view's key
        // or paste handling sees the change.
        QTextCursor cursor(&document->storage());
        cursor.setPosition(location);
        cursor.setPosition(location + length, QTextCursor::KeepAnchor);
        // Replaces the selection: with length 0 it only inserts, and with an empty replacement it
        // only deletes.
        cursor.insertText(replacement);
    }

private slots:
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        DocumentWritingTools::install();
    }

    // Qt Test runs this before each test. Errors are collected here instead of opening an alert
    // that would wait for an answer.
    void init()
    {
        presented.clear();
        Document::errorPresenter = [this](const Error &error, Document &) { presented << error.description; };
    }

    void cleanup()
    {
        // The presenter is static and captures this fixture, so it is taken away before the
        // document goes and can't outlive the test.
        Document::errorPresenter = {};
        document.reset();
        controller = nullptr;
    }

    void typedLetterReachesThePackageAndTheSave()
    {
        const QByteArray source = drawingAndTable();
        open(source, 1);
        QTest::keyClicks(view(), QStringLiteral("Z"));
        QCOMPARE(document->text(), QStringLiteral("aZb\uFFFCcd\nx\ny\nend"));
        QCOMPARE(document->word()->text(), document->text());
        const QByteArray file = saved();
        // Finding "aZb" unbroken in the XML shows that the letter joined the existing text and
        // didn't start a run of its own.
        QVERIFY(documentPart(file).contains("aZb"));
        QCOMPARE(WordPackage(file).text(), document->text());
        // Every other entry byte for byte.
        const QStringList names = WordTest::entryNames(source);
        // The lists are compared in order, so entries may not be added, dropped or moved.
        QCOMPARE(WordTest::entryNames(file), names);
        for (const QString &name : names)
            if (name != QLatin1String("word/document.xml"))
                QCOMPARE(WordTest::entry(file, name), WordTest::entry(source, name));
        QVERIFY(presented.isEmpty());
    }

    void editAcrossHiddenContentIsRefusedWithoutATrace_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        // The caret at 3 is just behind the drawing at 2, so Backspace would delete it.
        QTest::newRow("Backspace after the drawing") << 3 << 3 << int(Qt::Key_Backspace);
        // The selection from 1 to 4 covers "b", the drawing and "c".
        QTest::newRow("a letter over a selection across the drawing") << 1 << 4 << int(Qt::Key_Z);
        // This row and the next aim at the same break at 7, once from each side. Removing it would
        // merge two table cells.
        QTest::newRow("Delete at the end of the first cell") << 7 << 7 << int(Qt::Key_Delete);
        QTest::newRow("Backspace at the start of the second cell") << 8 << 8 << int(Qt::Key_Backspace);
    }
    void editAcrossHiddenContentIsRefusedWithoutATrace()
    {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, key);
        Document::errorPresenter = {};  // the real alert
        open(drawingAndTable(), 0);
        const QString before = document->text();
        // Kept to compare the pointer afterwards: a refused edit must leave the very same package
        // in place, not an equal copy.
        const WordPackagePtr package = document->word();
        place(anchor, position);
        QTest::keyClick(view(), Qt::Key(key), Qt::NoModifier);
        // The key handler returned with the alert open: window-modal, not a loop of its own.
        const QList<QMessageBox *> boxes = controller->window()->findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first()->isVisible());
        QCOMPARE(boxes.first()->windowModality(), Qt::WindowModal);
        QCOMPARE(document->text(), before);
        QCOMPARE(document->word(), package);
        QVERIFY(!document->isDocumentEdited());  // textDidChange never reported
        QVERIFY(!document->isCheckpointPending());
        QVERIFY(!undo().canUndo());
        // The alert doesn't block, so it is still open here and is closed before the window is
        // torn down.
        boxes.first()->close();
    }

    void typedRunUndoesAndRedoesWithThePackage()
    {
        const QByteArray source = oneParagraph("Dear friend");
        // "Dear friend" is 11 characters long, so typing goes on at its end.
        open(source, 11);
        QTest::keyClicks(view(), QStringLiteral("abc"));
        QCOMPARE(document->word()->text(), QStringLiteral("Dear friendabc"));
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document->text(), QStringLiteral("Dear friend"));
        QCOMPARE(document->word()->text(), document->text());
        // One undo took back all three letters and nothing is left to undo, so the run was a
        // single step.
        QVERIFY(!undo().canUndo());
        // Saved byte for byte as read.
        QCOMPARE(saved(), source);
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(document->text(), QStringLiteral("Dear friendabc"));
        QCOMPARE(document->word()->text(), document->text());
        QVERIFY(documentPart(saved()).contains("Dear friendabc"));
        QVERIFY(presented.isEmpty());
    }

    // Each row types "ab", does the breaker, types "c" and undoes once. If the breaker ended the
    // run, only "c" goes; with no breaker all of "abc" does. The paste is a step of its own and
    // stays, giving "abP".
    void typingRunEndsWhereTheTypingStops_data()
    {
        QTest::addColumn<QString>("breaker");
        QTest::addColumn<QString>("afterOneUndo");
        QTest::newRow("a caret move the typing didn't make") << "arrows" << "ab";
        QTest::newRow("breakUndoCoalescing") << "break" << "ab";
        QTest::newRow("a paste") << "paste" << "abP";
        QTest::newRow("nothing: one run") << "none" << "";
    }
    void typingRunEndsWhereTheTypingStops()
    {
        QFETCH(QString, breaker);
        QFETCH(QString, afterOneUndo);
        open(oneParagraph(""), 0);
        QTest::keyClicks(view(), QStringLiteral("ab"));
        if (breaker == QLatin1String("arrows")) {
            // Left and Right bring the caret back to where it was, so it is the move itself that
            // ends the run and not a new position.
            QTest::keyClick(view(), Qt::Key_Left);
            QTest::keyClick(view(), Qt::Key_Right);
        } else if (breaker == QLatin1String("break")) {
            controller->breakUndoCoalescing();
        } else if (breaker == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("P"));
            QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClicks(view(), QStringLiteral("c"));
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document->text(), afterOneUndo);
        QCOMPARE(document->word()->text(), afterOneUndo);
    }

    void refusedSafetyNetSyncLeavesNoUndoStep()
    {
        open(drawingAndTable(), 13);
        const QString before = document->text();
        QTest::keyClicks(view(), QStringLiteral("!"));
        // Ends the typing run, so that the "!" is a complete undo step before the outside change
        // arrives.
        controller->breakUndoCoalescing();
        const QString typed = document->text();
        // Deleting the drawing behind the editor's back: the package refuses, the text goes back.
        changeOutside(1, 3, QString());
        // The check against the package runs later, from the event loop, so the refusal has to be
        // waited for.
        QTRY_COMPARE(presented.size(), 1);
        QCOMPARE(document->text(), typed);
        QCOMPARE(document->word()->text(), typed);
        // Undo takes back the typing, not the change that was rolled back.
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document->text(), before);
        QCOMPARE(document->word()->text(), before);
        // The "!" was the only step: neither the outside change nor its rollback left one behind.
        QVERIFY(!undo().canUndo());
        QCOMPARE(presented.size(), 1);
    }

    void unvettedChangeSyncsAndUndoes_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abc → abXc") << oneParagraph("abc") << 2 << 0 << "X" << "abXc";
        QTest::newRow("delete all") << oneParagraph("abc") << 0 << 3 << "" << "";
        // Comparing the texts can't tell which "a" was removed, and any choice must end in "aa".
        QTest::newRow("aaa → aa") << oneParagraph("aaa") << 0 << 1 << "" << "aa";
        // Both emoji are surrogate pairs with the same first half, so a comparison by code units
        // finds only the second half changed, and the sync must not split the pair. The literal is
        // broken before "b" because that is a hex digit and would be read as part of the escape.
        QTest::newRow("one emoji for another") << oneParagraph("a\xf0\x9f\x98\x80" "b") << 1 << 2
                                               << QString::fromUtf8("\U0001F601") << QString::fromUtf8("a\U0001F601b");
        // The two spellings look the same and are canonically equal, but one code unit becomes
        // two, so this has to count as a change.
        QTest::newRow("precomposed é decomposed") << oneParagraph("caf\xc3\xa9") << 3 << 1
                                                  << QString::fromUtf8("e\u0301") << QString::fromUtf8("cafe\u0301");
    }
    void unvettedChangeSyncsAndUndoes()
    {
        QFETCH(QByteArray, source);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        open(source, 0);
        const QString before = document->text();
        changeOutside(location, length, replacement);
        // The text changes at once and the package follows later, so only the package is waited
        // for.
        QTRY_COMPARE(document->word()->text(), expected);
        QCOMPARE(document->text(), expected);
        QCOMPARE(WordPackage(saved()).text(), expected);
        QVERIFY(presented.isEmpty());
        // A change that was accepted afterwards is still one ordinary undo step for both text and
        // package.
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document->text(), before);
        QCOMPARE(document->word()->text(), before);
    }

    void inputKeepsItsCodeUnits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // An "e" followed by a combining acute, two code units. The paragraph already holds the
        // one-unit form, so normalising in either direction would show up in the comparison.
        const QString accent = QString::fromUtf8("e\u0301");
        QTest::newRow("decomposed accent committed") << "commit" << accent << QString::fromUtf8("caf\u00e9 ") + accent;
        QTest::newRow("decomposed accent pasted") << "paste" << accent << QString::fromUtf8("caf\u00e9 ") + accent;
        QTest::newRow("no-break space typed") << "key" << QStringLiteral("\u00A0") << QString::fromUtf8("caf\u00e9 \u00A0");
        // CR LF becomes one paragraph break, not two.
        QTest::newRow("CR LF pasted") << "paste" << QStringLiteral("one\r\ntwo")
                                      << QString::fromUtf8("caf\u00e9 one\ntwo");
    }
    void inputKeepsItsCodeUnits()
    {
        QFETCH(QString, path);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // "café " is five code units with the precomposed é, so the caret stands after the space.
        open(oneParagraph("caf\xc3\xa9 "), 5);
        if (path == QLatin1String("commit")) {
            // Text from an input method arrives as a commit event and not as key presses, so this
            // goes by another route into the view.
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QCoreApplication::sendEvent(view(), &commit);
        } else if (path == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(view(), input);
        }
        QCOMPARE(document->text(), expected);
        QCOMPARE(document->word()->text(), expected);
        // Looks at the bytes in the XML, since the existing é could have been rewritten even where
        // only the new text was meant to change.
        const QByteArray part = documentPart(saved());
        // Nothing rewritten silently: the package's precomposed é stays as it was.
        QVERIFY(part.contains("caf\xc3\xa9"));
        QCOMPARE(WordPackage(saved()).text(), expected);
        QVERIFY(presented.isEmpty());
    }
};

TAVELIN_TEST_MAIN(EditorWordTypingTest)
#include "EditorWordTypingTest.moc"
