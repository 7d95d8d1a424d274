// The typewriter window as the user sees it: its size and frames, the caret's line on the
// typing line, the modes, the panel, the find bar, typography, Word vetting and teardown.
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/WordExport.h"
#include "document/word/WordPackage.h"
#include "editor/EditorLayout.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "editor/EditorWidgets.h"
#include "editor/FindBar.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"
#include "EditorTestSupport.h"
#include "support/TestMain.h"
#include "platform/TextLayout.h"
#include "writing/FocusLayoutManager.h"
#include "writing/TavelinWritingDocument.h"
#include "writing/WritingPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace {
// Every line ends in a newline, so the text closes with an empty paragraph: lines(30000) makes
// 30001 blocks, which the height test relies on.
QString lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Line %1 of the page.\n").arg(i);
    return text;
}
}

// Each test opens its own document and window through open(), and cleanup() drops them again.
// Settings::shared() outlives both, so a value set by one test stays in force for the next unless
// the test sets it back.
class EditorWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TavelinDocument> document;
    // Not owned here. It points at the window opened for the current document and is null between
    // tests.
    EditorWindowController *controller = nullptr;

    // Word text is first exported to real package bytes and then read back, so the document has a
    // package to vet edits against; any other type starts as a plain document that is then given
    // its type.
    void open(const QString &text, const QString &type = DocumentTypes::plainText)
    {
        document = type == DocumentTypes::word
                       ? EditorTest::documentFrom(WordExport::fromPlainText(text, Settings::shared().attributes()), type)
                       : EditorTest::plainDocument(text);
        document->setFileType(type);
        controller = EditorTest::showInEditor(*document);
        QVERIFY(controller);
    }

private slots:
    // Qt Test runs this once, before the first test. The language is fixed so that label texts
    // don't depend on the machine, and the writing tools are installed before any document exists.
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        DocumentWritingTools::install();
    }

    // Qt Test runs this after each test, failed ones included. The pointer is cleared along with
    // the document so that no later test can reach the previous window.
    void cleanup()
    {
        document.reset();
        controller = nullptr;
    }

    void newWindowIsDarkAndLaidOut()
    {
        open(QStringLiteral("Hello"));
        QWidget *root = controller->rootView();
        QCOMPARE(root->size(), QSize(1200, 800));
        QCOMPARE(root->minimumSize(), QSize(800, 560));
        // The frames are the layout as calculated; the scroll view must really have been placed
        // there.
        const EditorLayoutFrames &f = controller->frames();
        QCOMPARE(controller->scrollView()->geometry(), f.scroll);
        const QImage shot = root->grab().toImage();
        // One sample 5 pixels below the top edge and one 10 above the bottom of the 800-pixel
        // window: the same dark colour has to reach both ends.
        QCOMPARE(shot.pixelColor(600, 5), QColor(0x24, 0x21, 0x1D));
        QCOMPARE(shot.pixelColor(700, 790), QColor(0x24, 0x21, 0x1D));
    }

    void caretLineStandsOnTheTypingLine()
    {
        open(lines(200));
        // The middle of 200 lines has text both above and below it, so the page has room to scroll
        // the caret onto the typing line.
        controller->navigate(StorageText::length(document->storage()) / 2);
        const QRectF caret = controller->caretInScene();
        // Without this check a page that never scrolled could pass by chance.
        QVERIFY(controller->scrollView()->verticalScrollBar()->value() > 0);
        // Scroll positions are whole pixels.
        QVERIFY(qAbs(caret.top() - controller->sceneView()->metrics().lineY()) <= 0.5);
        // Positions outside the text are clamped: -5 lands at 0, and 1 << 30 lands at the end of
        // the text.
        controller->navigate(-5);
        QCOMPARE(controller->textView()->textCursor().position(), 0);
        QCOMPARE(controller->scrollView()->verticalScrollBar()->value(), 0);
        controller->navigate(1 << 30);
        // The cursor position is an int and the length a qsizetype; QCOMPARE wants the same type
        // on both sides.
        QCOMPARE(qsizetype(controller->textView()->textCursor().position()), StorageText::length(document->storage()));
    }

    // Toggles twice, since the way back matters as much: the mechanism must reappear and the inset
    // must return from the fixed 12 to the one the frames give.
    void editingModeIsAFlatScrollingEditor()
    {
        open(lines(50));
        controller->toggleMode();
        QVERIFY(controller->isEditing());
        QVERIFY(controller->mechanismView()->isHidden());
        QVERIFY(controller->sceneView()->editing);
        QCOMPARE(controller->textView()->textInset(), 12);
        controller->toggleMode();
        QVERIFY(!controller->mechanismView()->isHidden());
        QCOMPARE(controller->textView()->textInset(), controller->frames().textInset);
    }

    void panelWidensANarrowWindowAndNeverShrinksIt()
    {
        open(QStringLiteral("Hello"));
        auto *main = static_cast<QMainWindow *>(controller->window());
        // A new window is 1200 wide, which already has room for the panel. At 900 it is too
        // narrow, so opening the panel has to widen it.
        main->resize(900, main->height());
        QTRY_COMPARE(controller->rootView()->width(), 900);
        controller->toggleTools();
        // The 300 of the panel and the 800 minimum of the scene make 1100.
        QTRY_COMPARE(controller->rootView()->width(), 1100);
        // The panel starts 70 below the top, and with 118 taken off the height it ends 48 above
        // the bottom.
        QCOMPARE(controller->toolsPanel()->geometry(), QRect(0, 70, 300, controller->rootView()->height() - 118));
        QCOMPARE(controller->sceneView()->x(), 300);
        // Asking for the revisions while the panel is open must leave it open, not toggle it shut.
        controller->showRevisions();
        QVERIFY(controller->toolsVisible());
        controller->toggleTools();
        QVERIFY(controller->toolsPanel()->isHidden());
        // Closing the panel gives back the minimum of 800 but leaves the window at the width it
        // had grown to.
        QCOMPARE(controller->rootView()->width(), 1100);
        QCOMPARE(controller->rootView()->minimumWidth(), 800);
    }

    void hostsTheWritingPanelAndDrivesParagraphFocus()
    {
        open(QStringLiteral("First paragraph.\nSecond one.\nThird."));
        controller->toggleTools();
        QVERIFY(qobject_cast<WritingPanel *>(controller->toolsPanel()));
        QCOMPARE(controller->toolsPanel()->width(), WritingPanel::widthPx);

        auto *focus = qobject_cast<FocusLayoutManager *>(document->storage().documentLayout());
        QVERIFY(focus);
        Settings::shared().setFocusIntensity(0.45);
        Settings::shared().setParagraphFocus(true);
        // "First paragraph." is 16 characters and its newline one more, so the second paragraph
        // starts at 17 and position 20 falls inside it.
        controller->navigate(20);  // inside the second paragraph
        // The range may arrive only after events have run, so this polls. Switching the focus off,
        // further down, has to clear it at once.
        QTRY_VERIFY(focus->focusRange().has_value());
        QCOMPARE(focus->focusRange()->location, qsizetype(17));
        // The expected alpha comes from the same function with the current contrast setting, so
        // the test holds on a high-contrast system too.
        QCOMPARE(focus->surroundingAlpha(), FocusLayoutManager::surroundingAlphaFor(0.45, Settings::shared().highContrast()));
        Settings::shared().setParagraphFocus(false);
        QVERIFY(!focus->focusRange());
    }

    void textHeightFollowsTheBackgroundLayoutToItsExactSize()
    {
        open(lines(30000));
        auto *layout = qobject_cast<TextLayout *>(document->storage().documentLayout());
        QVERIFY(layout);
        // The layout advances while the event loop runs, which the polling macro keeps going, here
        // for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(layout->isComplete(), 20000);
        // The 30000 lines plus the empty paragraph after the last newline, each short enough to
        // take a single line of the page.
        const qreal exact = 30001 * Settings::shared().actualLineHeight();
        QCOMPARE(layout->documentSize().height(), exact);
        // The estimate while the layout ran gives way to the exact size.
        QTRY_COMPARE(controller->textView()->height(),
                     EditorLayout::textHeight(exact, controller->textView()->textInset(),
                                              Settings::shared().actualLineHeight(),
                                              controller->scrollView()->visibleSize().height()));
    }

    void pastedTableTakesTheTextToQtsLayout()
    {
        // open() builds only plain text or Word, so the RTF document is made directly from its
        // source.
        document = EditorTest::documentFrom("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Rich text\\par}",
                                            DocumentTypes::rtf);
        controller = EditorTest::showInEditor(*document);
        QVERIFY(controller);
        QVERIFY(qobject_cast<FocusLayoutManager *>(document->storage().documentLayout()));

        auto *data = new QMimeData;
        data->setHtml("<table><tr><td>left cell</td><td>right cell</td></tr></table>");
        // The clipboard takes ownership of the mime data, so it isn't deleted here.
        QApplication::clipboard()->setMimeData(data);
        controller->textView()->setFocus();
        QTest::keyClick(controller->textView(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(document->text().contains("left cell"));
        // Asked for again after the paste, because the document may now have a different layout
        // object from the one checked above.
        QAbstractTextDocumentLayout *layout = document->storage().documentLayout();
        QVERIFY(!qobject_cast<TextLayout *>(layout));
        // Qt's layout places the cells: the right one stands beside the left one.
        const QTextBlock left = document->storage().find("left cell").block();
        const QTextBlock right = document->storage().find("right cell").block();
        // Both cells are in one row. A layout that stacked them as ordinary paragraphs would give
        // them the same left edge.
        QVERIFY(layout->blockBoundingRect(right).left() > layout->blockBoundingRect(left).left());
    }

    void findBarReportsEachChangeOnce()
    {
        open(QStringLiteral("one two one"));
        int changes = 0;
        // The window's own callback is kept and called from the counting one, so the window still
        // reacts to the bar while the test counts.
        auto previous = controller->scrollView()->findBarVisibilityChanged;
        controller->scrollView()->findBarVisibilityChanged = [&] {
            ++changes;
            previous();
        };
        QTest::keyClick(controller->textView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(controller->scrollView()->isFindBarVisible());
        QCOMPARE(changes, 1);
        // Laying out again with the bar already open is not a change of visibility and must not be
        // reported as one.
        controller->scrollView()->tile();
        QCOMPARE(changes, 1);
        controller->findBar()->setQuery(QStringLiteral("one"));
        QCOMPARE(controller->findBar()->matchCount(), 2);
        controller->findNext();
        QCOMPARE(controller->textView()->textCursor().selectedText(), QStringLiteral("one"));
        // Sent to whichever widget has the focus, as a real key press would be, since opening the
        // bar may have moved it away from the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!controller->scrollView()->isFindBarVisible());
        // One report for opening and one for closing.
        QCOMPARE(changes, 2);
    }

    void typographyRestylesWithoutAnUndoStep()
    {
        open(QStringLiteral("Some words here"));
        QTextCursor selection = controller->textView()->textCursor();
        // Positions 5 to 10 select "words", so that the restyling has a selection it could lose.
        selection.setPosition(5);
        selection.setPosition(10, QTextCursor::KeepAnchor);
        controller->textView()->setTextCursor(selection);
        const double size = Settings::shared().fontSize();
        // Picks a size that differs from the current one; setting the same value again might
        // change nothing and prove nothing.
        Settings::shared().setFontSize(size == 24 ? 25 : 24);
        const QTextCharFormat format = QTextCursor(document->storage().findBlock(3)).charFormat();
        QCOMPARE(format.font().pixelSize(), Settings::shared().font().pixelSize());
        QCOMPARE(controller->textView()->textCursor().selectionStart(), 5);
        QCOMPARE(controller->textView()->textCursor().selectionEnd(), 10);
        // The new font is how the text is shown, not an edit: it may neither add an undo step nor
        // mark the document as changed.
        QVERIFY(!document->undoManager()->canUndo());
        QVERIFY(!document->isDocumentEdited());
        Settings::shared().setFontSize(size);
    }

    void fontSizeStaysWithinItsClamps()
    {
        open(QString());
        // 16 and 32 are the two ends of the range, and a step beyond either must leave the size
        // where it is.
        Settings::shared().setFontSize(16);
        controller->decreaseFont();
        QCOMPARE(Settings::shared().fontSize(), 16.0);
        Settings::shared().setFontSize(32);
        controller->increaseFont();
        QCOMPARE(Settings::shared().fontSize(), 32.0);
        Settings::shared().setFontSize(21);
    }

    void typingIntoWordEditsItsPackage()
    {
        open(QStringLiteral("Dear friend"), DocumentTypes::word);
        QTextCursor end = controller->textView()->textCursor();
        end.movePosition(QTextCursor::End);
        controller->textView()->setTextCursor(end);
        QTest::keyClicks(controller->textView(), QStringLiteral("s!"));
        QCOMPARE(document->text(), QStringLiteral("Dear friends!"));
        QCOMPARE(document->word()->text(), document->text());
        QVERIFY(document->isDocumentEdited());
        // Closes the group that the typing opened, so that undo() acts on a finished step.
        document->undoManager()->closeEventGroup();
        document->undoManager()->undo();
        // Whatever the undo took back, text and package must have gone back together.
        QCOMPARE(document->word()->text(), document->text());
    }

    void counterCountsTheWholeTextOnlyOnceTypingPauses()
    {
        Settings::shared().setCounter(true);
        open(QStringLiteral("one two"));
        ElidedLabel *count = nullptr;
        // The label has no name to look it up by, so it is found by its wording. The full text is
        // compared because what is drawn may be elided.
        for (ElidedLabel *label : controller->window()->findChildren<ElidedLabel *>())
            if (label->fullText().contains(L("words")))
                count = label;
        QVERIFY(count);
        // "one two" is two words and seven characters, the space included.
        const QString shown = QStringLiteral("2 ") + L("words") + QStringLiteral(" \u00B7 7 ") + L("characters");
        QCOMPARE(count->fullText(), shown);
        controller->navigate(7);
        // The text becomes "one two xy": three words and ten characters.
        QTest::keyClicks(controller->textView(), QStringLiteral(" xy"));
        QCoreApplication::processEvents();
        // Each key leaves the last count standing; it is counted again after the pause.
        QCOMPARE(count->fullText(), shown);
        QTRY_COMPARE(count->fullText(), QStringLiteral("3 ") + L("words") + QStringLiteral(" \u00B7 10 ") + L("characters"));
        Settings::shared().setCounter(false);
        QVERIFY(!count->isVisible());
    }

    void closedWindowHearsNothing()
    {
        open(QStringLiteral("Hello"));
        // Turns null if the controller is deleted, so the test can tell a closed controller from a
        // destroyed one.
        QPointer<EditorWindowController> closed(controller);
        QTest::keyClick(controller->textView(), Qt::Key_A);
        controller->close();
        Settings::shared().setCarriageStyle(QStringLiteral("classic"));
        // Events run between the two changes, so anything the first one queued is delivered while
        // the window is already closed.
        QCoreApplication::processEvents();
        Settings::shared().setCarriageStyle(QStringLiteral("minimal"));
        // Closing does not delete the controller: it is still there, marked as closed.
        QVERIFY(closed);
        QVERIFY(closed->isClosed());
    }
};

TAVELIN_TEST_MAIN(EditorWindowTest)
#include "EditorWindowTest.moc"
