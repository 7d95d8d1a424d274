// The text view's input paths: keys, input methods, pasteboards, drops, the wheel, paging,
// drag-select scrolling and the context menu. Each one that changes the text calls the funnel.
#include "app/settings/Localization.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorTextView.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// The platform's own Undo binding is the whole test. event() uses it to leave the key to the menu
// and keyEdit() to run undo(), so both agree on what counts.
bool isUndo(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo);
}

// Ctrl+Shift+Z and Ctrl+Y redo as well, even on a platform whose Redo binding lists just one of
// them.
bool isRedo(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Redo)
        || event->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)
        || event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

// Key text that inserts itself: no control characters, and no Ctrl unless with Alt (AltGr).
bool insertsText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // On Windows AltGr arrives as Ctrl+Alt, so a character typed with it has both modifiers set
    // and must pass.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false;
    // One control character rejects the whole text. Escape, for one, carries U+001B and would
    // otherwise be inserted.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Pictures never come in with pasted or dropped text.
QString withoutObjects(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// The fragment is unpacked into a scratch document, where the objects can be cut out one at a time
// while the text around them keeps its formats.
QTextDocumentFragment withoutImages(const QTextDocumentFragment &fragment)
{
    QTextDocument scratch;
    scratch.setUndoRedoEnabled(false);
    QTextCursor(&scratch).insertFragment(fragment);
    const QString object(QChar::ObjectReplacementCharacter);
    // The search resumes where the last object stood, not one past it: of two neighbours at 3 and
    // 4, removing the first brings the second to 3.
    for (QTextCursor found = scratch.find(object); !found.isNull(); found = scratch.find(object, found.selectionStart()))
        found.removeSelectedText();
    QTextCursor all(&scratch);
    all.select(QTextCursor::Document);
    // selection() copies the content into the fragment, so the result outlives the scratch
    // document.
    return all.selection();
}
}

bool EditorTextView::event(QEvent *event)
{
    // Undo and Redo belong to the document's undo manager: the menu's actions take their keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QTextEdit would claim these keys for itself on a ShortcutOverride. Ignoring it lets a
        // menu shortcut fire; with no such shortcut the key comes back as a key press and
        // keyEdit() handles it.
        if (isUndo(key) || isRedo(key)) {
            event->ignore();
            return false;
        }
    }
    return QTextEdit::event(event);
}

// Tells three cases apart: nullopt means the key deletes nothing and keyEdit() goes on testing it,
// an empty range means a deletion key with nothing to delete, and any other range is what goes.
std::optional<TextRange> EditorTextView::deletionRange(QKeyEvent *event) const
{
    const QTextCursor cursor = textCursor();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool backspace = event->key() == Qt::Key_Backspace && !control;
    QTextCursor::MoveOperation move;
    if (backspace)
        move = QTextCursor::PreviousCharacter;
    else if (event->matches(QKeySequence::Delete))
        move = QTextCursor::NextCharacter;
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        move = QTextCursor::PreviousWord;
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        move = QTextCursor::NextWord;
    else if (event->matches(QKeySequence::DeleteEndOfLine))
        move = QTextCursor::EndOfBlock;
    else if (event->matches(QKeySequence::DeleteCompleteLine))
        move = QTextCursor::EndOfLine;
    else
        return std::nullopt;
    // A selection is deleted as it is, whichever deletion key was pressed, so the word and line
    // variants matter only for a bare caret.
    if (cursor.hasSelection())
        return TextRange {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    const int position = cursor.position();
    if (backspace) {
        // One code point: the accent of a decomposed letter alone, a surrogate pair whole.
        if (position == 0)
            return TextRange {0, 0};
        // With the caret at 5 and a surrogate pair at 3 and 4 the range is {3, 2}; taking one unit
        // would leave half a character behind. The position >= 2 test keeps both reads inside the
        // text.
        const QTextDocument *storage = document();
        const bool pair = position >= 2 && storage->characterAt(position - 1).isLowSurrogate()
            && storage->characterAt(position - 2).isHighSurrogate();
        const int units = pair ? 2 : 1;
        return TextRange {position - units, units};
    }
    QTextCursor copy = cursor;
    // EndOfLine is set above only for the complete-line key, so the anchor first goes to the start
    // of the visual line and the move then selects up to its end.
    if (move == QTextCursor::EndOfLine)
        copy.movePosition(QTextCursor::StartOfLine);
    // At the end of a paragraph EndOfBlock would select nothing; taking the next character removes
    // the paragraph break and joins the following paragraph.
    if (move == QTextCursor::EndOfBlock && copy.atBlockEnd())
        move = QTextCursor::NextCharacter;
    copy.movePosition(move, QTextCursor::KeepAnchor);
    return TextRange {copy.selectionStart(), copy.selectionEnd() - copy.selectionStart()};
}

// Returns true when the key is dealt with, even if the delegate refused the edit. A false sends
// the key on to QTextEdit, which would apply an edit itself, past the funnel, so results of
// applyChange() are not passed back.
bool EditorTextView::keyEdit(QKeyEvent *event)
{
    // Undo and redo come before the read-only test, so these keys are consumed here in a read-only
    // view too.
    if (isUndo(event)) {
        undo();
        return true;
    }
    if (isRedo(event)) {
        redo();
        return true;
    }
    // In a read-only view the remaining keys go to QTextEdit, which still moves the caret and
    // copies.
    if (isReadOnly())
        return false;
    const QTextCursor cursor = textCursor();
    const TextRange selection {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        return true;
    }
    // This has to precede insertsText(): deletion keys can carry control text, and an empty range
    // must still count as handled.
    if (const std::optional<TextRange> range = deletionRange(event)) {
        applyChange(*range, QString(), EditOrigin::typing);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Return as well: a new line, never a line separator inside the paragraph.
        applyChange(selection, QStringLiteral("\n"), EditOrigin::typing);
        return true;
    case Qt::Key_Tab:
        if (event->modifiers() & Qt::ControlModifier)
            return false;
        applyChange(selection, QStringLiteral("\t"), EditOrigin::typing);
        return true;
    // Consumed without an edit, so Shift+Tab neither inserts a tab nor reaches QTextEdit.
    case Qt::Key_Backtab:
        return true;
    default:
        break;
    }
    if (insertsText(event)) {
        applyChange(selection, event->text(), EditOrigin::typing);
        return true;
    }
    return false;
}

void EditorTextView::keyPressEvent(QKeyEvent *event)
{
    // Paging is done by pageBy() because the view can be as tall as its whole text, so QTextEdit's
    // own idea of a page, its viewport height, would be far too large.
    const bool extend = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage);
    if (extend || event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::MoveToPreviousPage)) {
        const bool down = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
        pageBy(down ? 1 : -1, extend);
        event->accept();
        return;
    }
    if (keyEdit(event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void EditorTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QTextCursor cursor = textCursor();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype start = cursor.selectionStart();
        qsizetype end = cursor.selectionEnd();
        // The replacement range is relative to the caret, not to the selection: with the caret at
        // 10, a start of -3 and a length of 2 replace 7 to 9. Without one, the commit replaces the
        // selection, or goes in at the caret.
        if (event->replacementStart() != 0 || event->replacementLength() > 0) {
            start = cursor.position() + event->replacementStart();
            end = start + event->replacementLength();
        }
        // The commit is applied before the preedit is passed on, and hasMarkedText() still gives
        // the state from before this event while the delegate is asked.
        applyChange({start, end - start}, event->commitString(), EditOrigin::typing);
    } else if (cursor.hasSelection() && !event->preeditString().isEmpty()) {
        // A composition that starts over a selection replaces it.
        deleteSelection();
    }
    // The preedit is drawn by the layout, not held in the text.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    // The rebuilt event carries no commit string, so QTextEdit can't insert a second time what the
    // funnel has already applied.
    QTextEdit::inputMethodEvent(&preedit);
    const bool marked = !event->preeditString().isEmpty();
    const bool ended = m_markedText && !marked;
    // True while a composition runs and on the event that ends it; a plain commit outside a
    // composition triggers neither callback. The flag is stored before the callbacks run, so they
    // read the new state.
    const bool changed = m_markedText != marked || marked;
    m_markedText = marked;
    if (ended && compositionEnded)
        compositionEnded();
    else if (changed && markedTextChanged)
        markedTextChanged();
    event->accept();
}

bool EditorTextView::canInsertFromMimeData(const QMimeData *source) const
{
    if (!source)
        return false;
    // HTML counts only while the view accepts rich text. QTextEdit's canPaste() asks this too, so
    // it also decides whether the menu's Paste is enabled.
    return (source->hasText() && !source->text().isEmpty()) || (acceptRichText() && source->hasHtml());
}

void EditorTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    const QTextCursor cursor = textCursor();
    const TextRange selection {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    if (acceptRichText() && source->hasHtml()) {
        const QTextDocumentFragment rich = withoutImages(QTextDocumentFragment::fromHtml(source->html(), document()));
        // The listener must hear of the fragment before it is inserted, since it may have to
        // change the document's layout to one that can show it.
        if (richContentArriving)
            richContentArriving(rich);
        // The empty replacement is not what goes in: the fragment takes its place, and the
        // selection is replaced in the same change.
        applyChange(selection, QString(), EditOrigin::importing, rich);
        return;
    }
    if (source->hasText())
        applyChange(selection, withoutObjects(source->text()), EditOrigin::importing);
}

// Only a move of this view's own selection is handled here, as two funnel edits. Other drops go to
// QTextEdit, which hands their data to insertFromMimeData().
void EditorTextView::dropEvent(QDropEvent *event)
{
    const QTextCursor cursor = textCursor();
    const bool move = event->source() == this && event->dropAction() == Qt::MoveAction && cursor.hasSelection();
    if (!move || !event->mimeData() || isReadOnly()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // Clears the drop caret the base view drew while dragging.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    moveSelection(cursorForPosition(event->position().toPoint()).position(), *event->mimeData());
}

bool EditorTextView::moveSelection(qsizetype target, const QMimeData &data)
{
    const QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    // Both ends count as inside: dropping the text at its own start or end would leave it where it
    // is.
    if (start == end || (target >= start && target <= end))
        return false;
    // The insertion happens after the removal, so a target behind the selection shifts back by its
    // length. In "abcdef" with "bc" selected (1 to 3), target 5 becomes 3 and the result is
    // "adebcf".
    if (target > end)
        target -= end - start;
    std::optional<QTextDocumentFragment> rich;
    if (acceptRichText() && data.hasHtml())
        rich = withoutImages(QTextDocumentFragment::fromHtml(data.html(), document()));
    // The delegate sees plain text even for a rich move. Raw text separates paragraphs with
    // U+2029, which normalizedInput() turns into "\n", matching what applyChange() does to its
    // replacement.
    const QString text = rich ? normalizedInput(rich->toRawText()) : normalizedInput(withoutObjects(data.text()));
    // Two edits, asked for together first: if either is refused nothing changes.
    const std::vector<TextEdit> edits {{{start, end - start}, QString()}, {{target, 0}, text}};
    if (m_delegate && !m_delegate->shouldChangeTexts(edits))
        return false;
    // An open typing run holds its own undo group; it is closed first so that the move doesn't
    // become part of the typing step.
    breakUndoCoalescing();
    UndoManager *undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // The insertion is tried only after the removal went through, and the group opened above is
    // closed in either case.
    bool moved = applyChange(edits[0].range, QString(), EditOrigin::importing);
    if (moved)
        moved = applyChange(edits[1].range, text, EditOrigin::importing, rich);
    if (undo)
        undo->endUndoGrouping();
    return moved;
}

void EditorTextView::wheelEvent(QWheelEvent *event)
{
    // Reported for every wheel event, Ctrl included, so that the owner knows the user took over
    // the scrolling.
    if (manualScroll)
        manualScroll();
    // The outer area scrolls; the text never zooms.
    if (m_scroll && !(event->modifiers() & Qt::ControlModifier))
        QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
    // Accepted even when nothing scrolled; otherwise the event would travel on to the parent and
    // could scroll a second time.
    event->accept();
}

void EditorTextView::pageBy(int direction, bool extend)
{
    const int page = m_scroll ? m_scroll->visibleSize().height() : viewport()->height();
    QTextCursor cursor = textCursor();
    const QRect caret = cursorRect(cursor);
    // The target keeps the caret's x and lies one page from the caret's middle: a middle at 100
    // and a page of 600 give 700 going down. Beyond the text, cursorForPosition() settles on the
    // nearest position.
    const QTextCursor target = cursorForPosition(QPoint(caret.x(), caret.center().y() + direction * page));
    cursor.setPosition(target.position(), extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    // Outside machine mode the page itself moves along with the caret; in machine mode the scroll
    // position is left to its owner.
    if (m_scroll && !machineMode) {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->value() + direction * page);
    }
    setTextCursor(cursor);
}

void EditorTextView::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    if (!m_scroll || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept in global coordinates because the view slides under a resting pointer as the outer area
    // scrolls, and autoScrollStep() has to map the same point anew each time.
    m_dragGlobal = event->globalPosition().toPoint();
    const int y = m_scroll->viewport()->mapFromGlobal(m_dragGlobal).y();
    if (y < 0 || y >= m_scroll->visibleSize().height()) {
        // Starting a running timer would restart its interval, and a steady stream of mouse moves
        // could then keep it from firing.
        if (!m_autoScroll.isActive())
            m_autoScroll.start();
    } else {
        m_autoScroll.stop();
    }
}

void EditorTextView::mouseReleaseEvent(QMouseEvent *event)
{
    m_autoScroll.stop();
    QTextEdit::mouseReleaseEvent(event);
}

// While a selection is dragged beyond the visible area, the outer area scrolls toward the
// pointer and the selection follows.
void EditorTextView::autoScrollStep()
{
    // The live button state is checked because the release may not have reached this view.
    if (!m_scroll || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_autoScroll.stop();
        return;
    }
    const int y = m_scroll->viewport()->mapFromGlobal(m_dragGlobal).y();
    const int height = m_scroll->visibleSize().height();
    // Signed distance outside the visible area. With a height of 500, y = -7 gives -7, y = 499
    // gives 0 and y = 500 gives 1.
    const int distance = y < 0 ? y : (y >= height ? y - height + 1 : 0);
    if (distance == 0) {
        m_autoScroll.stop();
        return;
    }
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The farther out the pointer, the faster the scroll, up to 40 pixels a step: a distance of
    // 201 scrolls by 40.
    bar->setValue(bar->value() + std::clamp(distance, -40, 40));
    // Mapped after the scroll bar moved, so the selection extends to the text now under the
    // pointer.
    const QPoint local = viewport()->mapFromGlobal(m_dragGlobal);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(m_dragGlobal), Qt::NoButton, Qt::LeftButton,
                     QApplication::keyboardModifiers());
    // Calls the base handler directly: the made-up move extends the selection without going
    // through this class's timer handling again.
    QTextEdit::mouseMoveEvent(&move);
}

void EditorTextView::contextMenuEvent(QContextMenuEvent *event)
{
    UndoManager *manager = undoManager();
    const bool selected = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    QMenu menu(this);
    // The menu is built here since QTextEdit's standard one would act on Qt's own undo stack,
    // which is off. Without an undo manager both entries are disabled.
    menu.addAction(L(QStringLiteral("undo")), this, &EditorTextView::undo)->setEnabled(manager && manager->canUndo());
    menu.addAction(L(QStringLiteral("redo")), this, &EditorTextView::redo)->setEnabled(manager && manager->canRedo());
    menu.addSeparator();
    menu.addAction(L(QStringLiteral("cut")), this, &EditorTextView::cutSelection)->setEnabled(editable && selected);
    menu.addAction(L(QStringLiteral("copy")), this, &QTextEdit::copy)->setEnabled(selected);
    menu.addAction(L(QStringLiteral("paste")), this, &EditorTextView::pasteClipboard)->setEnabled(editable && canPaste());
    menu.addAction(L(QStringLiteral("delete")), this, &EditorTextView::deleteSelection)->setEnabled(editable && selected);
    menu.addSeparator();
    menu.addAction(L(QStringLiteral("selectAll")), this, &QTextEdit::selectAll);
    menu.exec(event->globalPos());
}
