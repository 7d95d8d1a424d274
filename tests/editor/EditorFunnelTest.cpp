// Every Qt path that changes the editor's text reaches the delegate once, with the flags the
// pipeline reads, and applies exactly what was vetted.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorTextView.h"
#include "platform/UndoManager.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>

namespace {
// One proposed edit as the delegate saw it, together with the view's two flags as they stood
// during that call.
struct Vet {
    TextRange range;
    std::optional<QString> replacement;
    bool typing = false;
    bool importing = false;
};

// Answers the view's questions and keeps a record of them. A proposal is recorded before it is
// refused, so vets lists refused edits too; changes counts the notifications of text that did
// change.
class RecordingDelegate : public EditorTextViewDelegate {
public:
    // Has to be set before the first edit, since shouldChangeText reads the flags through it.
    EditorTextView *view = nullptr;
    UndoManager undo;
    std::vector<Vet> vets;
    int sequences = 0;
    int changes = 0;
    bool refuseAll = false;
    bool refuseSequences = false;

    UndoManager *undoManagerForTextView() override { return &undo; }
    bool shouldChangeText(TextRange range, const std::optional<QString> &replacement) override
    {
        // The flags are sampled inside the call because they hold only while the edit is under
        // way; the table test checks that both are down again afterwards.
        vets.push_back({range, replacement, view->isUserTyping(), view->isImportingText()});
        return !refuseAll;
    }
    bool shouldChangeTexts(const std::vector<TextEdit> &) override
    {
        // Asked about a group of edits as a whole. The edits themselves are not kept here; an
        // accepted group shows up in vets through shouldChangeText.
        ++sequences;
        return !refuseSequences;
    }
    void textDidChange() override { ++changes; }
    void textViewDidChangeSelection() override {}
};

}

// Lets TextRange be a column of a data table. The macro specialises a Qt template, so it has to
// stand at global scope, between the two unnamed namespaces.
Q_DECLARE_METATYPE(TextRange)

namespace {
// Names the user action a table row performs. Rows carry it as an int, which QtTest can store
// without a further metatype declaration, and the test casts it back.
enum Path {
    letter, returnKey, shiftReturn, tab, backspace, deleteKey, wordBackspace, commit, ctrlV, shiftInsert, cut,
    contextDelete, drop, pasteCrLf
};
}

// Drives a real text view with key, input method, clipboard and drag events and compares what its
// delegate was asked with what ended up in the storage. The view and its scroll view are rebuilt
// by init for every test function and data row, while the storage and the delegate live as long as
// the fixture. A test therefore starts with setText, which resets both, then acts, then reads the
// delegate's records.
class EditorFunnelTest : public QObject {
    Q_OBJECT

    QTextDocument storage;
    EditorScrollView *scroll = nullptr;
    EditorTextView *view = nullptr;
    RecordingDelegate delegate;

    // Puts the fixture in a known state: text, selection, then empty records. The records are
    // cleared last so that nothing the setup itself triggers is counted. Equal anchor and position
    // give a plain caret; "abcd" with 1 and 3 selects "bc".
    void setText(const QString &text, int anchor, int position)
    {
        StorageText::replace(storage, text, TypingAttributes {});
        // The text was replaced in the storage directly, so the view is brought in line before a
        // cursor is set in it.
        view->resyncText();
        QTextCursor cursor(&storage);
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        delegate.vets.clear();
        delegate.changes = 0;
        delegate.sequences = 0;
        delegate.refuseAll = delegate.refuseSequences = false;
        // Leaves canUndo to speak only of edits the test makes.
        delegate.undo.removeAllActions();
    }

private slots:
    void init()
    {
        // Switches off the document's built-in undo stack, so that undo goes through the
        // delegate's UndoManager alone.
        storage.setUndoRedoEnabled(false);
        scroll = new EditorScrollView;
        view = new EditorTextView;
        view->setStorage(&storage);
        view->setScrollView(scroll);
        scroll->setWidget(view);
        scroll->resize(600, 400);
        view->resize(600, 800);
        // Comes before setDelegate because the delegate dereferences this pointer as soon as it is
        // asked about an edit.
        delegate.view = view;
        view->setDelegate(&delegate);
        scroll->show();
        view->setFocus();
    }

    void cleanup()
    {
        delete scroll;
    }

    // Ranges are a start and a length in UTF-16 units of the text before the edit. An empty
    // replacement stands for a deletion, and a length of 0 for a pure insertion.
    void eachPathIsVettedOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("path");
        QTest::addColumn<TextRange>("range");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("importing");
        QTest::addColumn<QString>("result");
        // One visible character made of two UTF-16 units, the letter and a combining accent.
        // Backspace and Delete are expected to treat it differently.
        const QString decomposed = QStringLiteral("e\u0301");
        QTest::newRow("a letter key") << "ab" << 1 << 1 << int(letter) << TextRange {1, 0} << "x" << true << false << "axb";
        // Replacing a selection is one question, not a deletion followed by an insertion: "bc" at
        // {1, 2} becomes "x".
        QTest::newRow("a letter over a selection") << "abcd" << 1 << 3 << int(letter) << TextRange {1, 2} << "x" << true << false << "axd";
        QTest::newRow("Return") << "ab" << 1 << 1 << int(returnKey) << TextRange {1, 0} << "\n" << true << false << "a\nb";
        // The same plain line feed as Return, not a line separator character.
        QTest::newRow("Shift+Return gives a new line") << "ab" << 1 << 1 << int(shiftReturn) << TextRange {1, 0} << "\n" << true << false << "a\nb";
        QTest::newRow("Tab") << "ab" << 2 << 2 << int(tab) << TextRange {2, 0} << "\t" << true << false << "ab\t";
        QTest::newRow("Backspace") << "ab" << 2 << 2 << int(backspace) << TextRange {1, 1} << "" << true << false << "a";
        // From position 2 only unit 1, the accent, goes, and the bare "e" stays.
        QTest::newRow("Backspace strips only the accent") << decomposed << 2 << 2 << int(backspace) << TextRange {1, 1} << "" << true << false << "e";
        // The emoji takes units 1 and 2, so the caret stands at 3 and the range is {1, 2}.
        // Removing a single unit would leave half a surrogate pair in the text.
        QTest::newRow("Backspace takes a surrogate pair whole") << "a\U0001F600" << 3 << 3 << int(backspace) << TextRange {1, 2} << "" << true << false << "a";
        // Forward deletion from 0 takes letter and accent together, hence a length of 2 where
        // Backspace takes 1.
        QTest::newRow("Delete takes a whole grapheme") << decomposed + "z" << 0 << 0 << int(deleteKey) << TextRange {0, 2} << "" << true << false << "z";
        // The last word starts at 4 and is 3 long; the space before it stays.
        QTest::newRow("Ctrl+Backspace takes the word") << "one two" << 7 << 7 << int(wordBackspace) << TextRange {4, 3} << "" << true << false << "one ";
        QTest::newRow("input method commit") << "ab" << 1 << 1 << int(commit) << TextRange {1, 0} << "\u00FC" << true << false << "a\u00FCb";
        QTest::newRow("Ctrl+V") << "ab" << 1 << 1 << int(ctrlV) << TextRange {1, 0} << "P" << false << true << "aPb";
        QTest::newRow("Shift+Insert") << "ab" << 1 << 1 << int(shiftInsert) << TextRange {1, 0} << "P" << false << true << "aPb";
        // The vetted replacement already holds line feeds only, so the delegate judges the same
        // string that is inserted.
        QTest::newRow("a paste is normalised before it is vetted") << "" << 0 << 0 << int(pasteCrLf) << TextRange {0, 0} << "1\n2\n3\n4\n5" << false << true << "1\n2\n3\n4\n5";
        // Cutting and the menu's Delete set neither flag: the removal is not typing, and no text
        // comes in from outside.
        QTest::newRow("Ctrl+X") << "abc" << 0 << 2 << int(cut) << TextRange {0, 2} << "" << false << false << "c";
        QTest::newRow("the context menu's Delete") << "abc" << 1 << 3 << int(contextDelete) << TextRange {1, 2} << "" << false << false << "a";
        QTest::newRow("a drop from outside") << "ab" << 2 << 2 << int(drop) << TextRange {2, 0} << "D" << false << true << "abD";
    }

    void eachPathIsVettedOnce()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, path);
        setText(text, anchor, position);
        switch (Path(path)) {
        case letter:
            QTest::keyClick(view, Qt::Key_X, Qt::NoModifier);
            break;
        case returnKey:
            QTest::keyClick(view, Qt::Key_Return);
            break;
        case shiftReturn:
            QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
            break;
        case tab:
            QTest::keyClick(view, Qt::Key_Tab);
            break;
        case backspace:
            QTest::keyClick(view, Qt::Key_Backspace);
            break;
        case deleteKey:
            QTest::keyClick(view, Qt::Key_Delete);
            break;
        case wordBackspace:
            QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier);
            break;
        // The commit arrives without any composition before it, and still counts as typing.
        case commit: {
            QInputMethodEvent event;
            event.setCommitString(QStringLiteral("\u00FC"));
            QCoreApplication::sendEvent(view, &event);
            break;
        }
        case ctrlV:
            QGuiApplication::clipboard()->setText(QStringLiteral("P"));
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
            break;
        case shiftInsert:
            QGuiApplication::clipboard()->setText(QStringLiteral("P"));
            QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case pasteCrLf:
            QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\u20284\u20295"));
            view->pasteClipboard();
            break;
        case cut:
            QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
            break;
        case contextDelete:
            view->deleteSelection();
            break;
        // A drop is played as the full sequence of enter, move and drop, sent to the viewport,
        // where a scroll area receives its drag events. The point is taken from the caret's
        // rectangle, which is in viewport coordinates; with the caret at 2 in "ab" the text lands
        // at the end.
        case drop: {
            QMimeData data;
            data.setText(QStringLiteral("D"));
            const QPoint end = view->cursorRect().center();
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &enter);
            QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
            QDropEvent event(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
            break;
        }
        }
        QFETCH(TextRange, range);
        QFETCH(QString, replacement);
        QFETCH(bool, typing);
        QFETCH(bool, importing);
        QFETCH(QString, result);
        // Checked first because a failed comparison leaves the function, so vets[0] below is never
        // read from an empty list.
        QCOMPARE(delegate.vets.size(), size_t(1));
        QCOMPARE(delegate.vets[0].range, range);
        // A missing replacement and an empty one count as the same here: both mean a deletion.
        QCOMPARE(delegate.vets[0].replacement.value_or(QString()), replacement);
        QCOMPARE(delegate.vets[0].typing, typing);
        QCOMPARE(delegate.vets[0].importing, importing);
        QCOMPARE(delegate.changes, 1);
        QCOMPARE(StorageText::text(storage), result);
        QVERIFY(!view->isUserTyping());
        QVERIFY(!view->isImportingText());
    }

    // The refusal must stop the edit before it reaches the storage, and it must leave neither a
    // notification nor an undo step.
    void refusedEditLeavesTextAndUndoAlone()
    {
        setText(QStringLiteral("ab"), 1, 1);
        delegate.refuseAll = true;
        QTest::keyClick(view, Qt::Key_X);
        QCOMPARE(StorageText::text(storage), QStringLiteral("ab"));
        QCOMPARE(delegate.changes, 0);
        QVERIFY(!delegate.undo.canUndo());
    }

    // Undo and redo restore text that was vetted when it was first entered, so the delegate is
    // told of the change but not asked.
    void undoAndRedoAreNotVetted()
    {
        setText(QStringLiteral("ab"), 2, 2);
        QTest::keyClick(view, Qt::Key_C);
        // Ends the undo group holding the typed "c", so that the undo below finds a finished step.
        delegate.undo.closeEventGroup();
        // Forgets the typing itself; the 2 expected at the end is one notification for the undo
        // and one for the redo.
        delegate.vets.clear();
        delegate.changes = 0;
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(StorageText::text(storage), QStringLiteral("ab"));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(StorageText::text(storage), QStringLiteral("abc"));
        QVERIFY(delegate.vets.empty());
        QCOMPARE(delegate.changes, 2);
    }

    // Text being composed lives in the view only. The storage, the delegate and the change count
    // stay untouched until the commit, which is then vetted once like other input.
    void preeditChangesNothing()
    {
        setText(QStringLiteral("ab"), 1, 1);
        bool ended = false;
        view->compositionEnded = [&] { ended = true; };
        QInputMethodEvent preedit(QStringLiteral("ka"), {});
        QCoreApplication::sendEvent(view, &preedit);
        QVERIFY(view->hasMarkedText());
        // Gives a notification queued by the composition the chance to arrive, so that the zero
        // count below means something.
        QCoreApplication::processEvents();
        QCOMPARE(StorageText::text(storage), QStringLiteral("ab"));
        QVERIFY(delegate.vets.empty());
        QCOMPARE(delegate.changes, 0);
        // An event with no preedit text and a commit string ends the composition and enters its
        // result in one go.
        QInputMethodEvent finish;
        finish.setCommitString(QStringLiteral("\u304B"));
        QCoreApplication::sendEvent(view, &finish);
        QVERIFY(ended);
        QVERIFY(!view->hasMarkedText());
        QCOMPARE(StorageText::text(storage), QStringLiteral("a\u304Bb"));
        QCOMPARE(delegate.vets.size(), size_t(1));
        // The callback refers to a local variable, so it is taken off the view before that
        // variable goes out of scope.
        view->compositionEnded = {};
    }

    // A move within the text is asked about once as a sequence and then vetted as two edits, the
    // removal and the insertion, which share one undo step.
    void dragMoveIsOneUndoStep()
    {
        setText(QStringLiteral("one two three"), 4, 8);  // "two "
        QMimeData data;
        data.setText(QStringLiteral("two "));
        // The target 13 is the end of the text as it stands before the removal. Taking out the 4
        // units of "two " shortens the text to 9, and the insertion follows "three".
        QVERIFY(view->moveSelection(13, data));
        QCOMPARE(StorageText::text(storage), QStringLiteral("one threetwo "));
        QCOMPARE(delegate.sequences, 1);
        QCOMPARE(delegate.vets.size(), size_t(2));
        QVERIFY(!delegate.vets[0].typing);
        QVERIFY(delegate.vets[1].importing);
        delegate.undo.undo();
        QCOMPARE(StorageText::text(storage), QStringLiteral("one two three"));
        // Nothing is left to undo, so both halves of the move were in the one step just undone.
        QVERIFY(!delegate.undo.canUndo());
    }

    // Refusing the sequence ends the move before the single edits are put to shouldChangeText, so
    // no half of it can be applied.
    void refusedDragMoveChangesNothing()
    {
        setText(QStringLiteral("one two three"), 4, 8);
        delegate.refuseSequences = true;
        QMimeData data;
        data.setText(QStringLiteral("two "));
        QVERIFY(!view->moveSelection(0, data));
        QCOMPARE(StorageText::text(storage), QStringLiteral("one two three"));
        QVERIFY(delegate.vets.empty());
    }

    void changeOutsideTheFunnelIsReportedUnvetted()
    {
        setText(QStringLiteral("ab"), 0, 0);
        // Writes to the storage through a cursor of its own, bypassing the view and with it the
        // question to the delegate.
        QTextCursor(&storage).insertText(QStringLiteral("z"));
        // Waits for the notification, which may come only from the event loop.
        QTRY_COMPARE(delegate.changes, 1);
        QVERIFY(delegate.vets.empty());
        // A change of formats only is no change of the text.
        QTextCursor all(&storage);
        all.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        all.mergeCharFormat(bold);
        // A notification for the format change would arrive here at the latest; the count must
        // still be 1.
        QCoreApplication::processEvents();
        QCOMPARE(delegate.changes, 1);
    }

    // In a QTextDocument an image occupies one object replacement character, U+FFFC. It must be
    // dropped both when it comes from HTML and when the pasted plain text contains it literally.
    void pastedPicturesAreDropped()
    {
        setText(QString(), 0, 0);
        view->setAcceptRichText(true);
        QMimeData data;
        data.setHtml(QStringLiteral("<p>a<img src=\"x.png\">b</p>"));
        view->insertFromMimeData(&data);
        QCOMPARE(StorageText::text(storage), QStringLiteral("ab"));
        view->setAcceptRichText(false);
        QMimeData plain;
        plain.setText(QStringLiteral("c\uFFFCd"));
        // Goes in at the caret the first paste left behind "ab", which is why the result is
        // "abcd".
        view->insertFromMimeData(&plain);
        QCOMPARE(StorageText::text(storage), QStringLiteral("abcd"));
    }
};

TAVELIN_TEST_MAIN(EditorFunnelTest)
#include "EditorFunnelTest.moc"
