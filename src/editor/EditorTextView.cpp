/*
 * Funnels edits of a QTextEdit through applyChange, which asks the delegate, changes the document,
 * records the inverse step and reports the change. m_expected mirrors the document's text;
 * contentsChanged compares against it to notice changes that came another way and queues
 * checkOutsideChange to record and report them. Consecutive typing shares one undo group, held
 * open in m_typingRun until breakUndoCoalescing closes it, for instance when noteSelection sees
 * the caret move elsewhere.
 */
#include "editor/EditorTextView.h"

#include "document/StorageText.h"
#include "document/word/WordTextDifference.h"
#include "editor/EditorScrollView.h"
#include "platform/UndoManager.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

EditorTextView::EditorTextView(QWidget *parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Steps are recorded in the delegate's UndoManager, so Qt's own undo stack must stay off or
    // there would be two histories.
    setUndoRedoEnabled(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    m_autoScroll.setInterval(40);
    connect(&m_autoScroll, &QTimer::timeout, this, &EditorTextView::autoScrollStep);
    // One caret move can raise both signals; noteSelection drops the repeat by comparing with the
    // last anchor and position.
    connect(this, &QTextEdit::cursorPositionChanged, this, &EditorTextView::noteSelection);
    connect(this, &QTextEdit::selectionChanged, this, &EditorTextView::noteSelection);
}

EditorTextView::~EditorTextView()
{
    // A group left open here would stay unbalanced in the undo manager.
    breakUndoCoalescing();
}

void EditorTextView::setTextInset(int inset)
{
    m_inset = inset;
    setViewportMargins(0, inset, 0, inset);
}

QString EditorTextView::normalizedInput(QString text)
{
    // The pair goes first: replacing lone carriage returns before it would turn "a\r\nb" into two
    // line breaks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

UndoManager *EditorTextView::undoManager() const
{
    return m_delegate ? m_delegate->undoManagerForTextView() : nullptr;
}

bool EditorTextView::replaying() const
{
    UndoManager *undo = undoManager();
    return undo && (undo->isUndoing() || undo->isRedoing());
}

bool EditorTextView::applyChange(TextRange range, const QString &text, EditOrigin origin,
                                 const std::optional<QTextDocumentFragment> &rich)
{
    // A pending outside change is settled first, since m_expected has to match the document before
    // this edit reads the removed text from it and patches it.
    if (m_outsideCheckQueued)
        checkOutsideChange();
    QTextDocument *storage = document();
    const qsizetype length = StorageText::length(*storage);
    // With a length of 10, a range of 5 at 8 shrinks to 2 at 8, and a range of 3 at 12 becomes an
    // empty one at 10.
    range.location = std::clamp<qsizetype>(range.location, 0, length);
    range.length = std::clamp<qsizetype>(range.length, 0, length - range.location);
    const QString replacement = normalizedInput(rich ? rich->toRawText() : text);
    if (range.length == 0 && replacement.isEmpty())
        return true;
    // Undo and redo put back what was there: never vetted, never part of a typing run.
    const bool replay = replaying();
    if (!replay && origin != EditOrigin::typing)
        breakUndoCoalescing();
    m_userTyping = origin == EditOrigin::typing;
    m_importing = origin == EditOrigin::importing;
    // Asked before the document is touched or a typing run opened, so a refusal leaves the text as
    // it was.
    if (!replay && m_delegate && !m_delegate->shouldChangeText(range, replacement)) {
        m_userTyping = m_importing = false;
        return false;
    }
    UndoManager *undo = undoManager();
    if (!replay && origin == EditOrigin::typing && undo)
        beginTypingRun(undo);
    QTextCursor cursor(storage);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    const bool richText = acceptRichText();
    // What undo needs is taken before the edit; afterwards neither the mirror nor the cursor's
    // selection holds it.
    const QString removedText = m_expected.mid(range.location, range.length);
    std::optional<QTextDocumentFragment> removedRich;
    if (richText && range.length > 0)
        removedRich = cursor.selection();

    // While this is set, contentsChanged and noteSelection return at once, so the edit is not
    // taken for an outside change and no selection is reported halfway through.
    m_applying = true;
    cursor.beginEditBlock();
    if (rich && richText)
        cursor.insertFragment(*rich);
    else if (replacement.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(replacement, richText ? cursor.charFormat() : m_typingFormat);
    cursor.endEditBlock();
    // Measured from where the cursor ended, since an inserted fragment need not be as long as its
    // raw text.
    const qsizetype insertedLength = cursor.position() - range.location;
    QString inserted = replacement;
    if (rich && richText) {
        QTextCursor span(storage);
        span.setPosition(int(range.location));
        span.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        inserted = normalizedInput(span.selectedText());
    }
    m_expected.replace(range.location, range.length, inserted);
    // Undo and redo leave the text they put back selected.
    if (replay) {
        cursor.setPosition(int(range.location));
        cursor.setPosition(int(range.location + insertedLength), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    // Stored before noteSelection runs below, which would otherwise see a foreign caret and end
    // the run after each keystroke.
    if (m_typingRun)
        m_runCaret = cursor.position();
    m_applying = false;

    // Recorded before the report, because the delegate may refuse the change in textDidChange and
    // discard the steps since changeMark.
    recordUndo({range.location, insertedLength}, removedText, removedRich);
    if (m_delegate)
        m_delegate->textDidChange();
    m_userTyping = m_importing = false;
    noteSelection();
    scrollCaretToVisible();
    return true;
}

void EditorTextView::recordUndo(TextRange now, const QString &removedText,
                                const std::optional<QTextDocumentFragment> &removedRich)
{
    UndoManager *undo = undoManager();
    if (!undo)
        return;
    // The mark is taken before registering, so discarding back to it includes this step.
    m_changeMark = undo->mark();
    QPointer<EditorTextView> self(this);
    // Typing "ab" at 5 records the range 5, 2 with empty removed text. Replaying it deletes those
    // two characters through applyChange, which records the range 5, 0 with "ab" as the opposite
    // step. A step that outlives the view does nothing.
    undo->registerUndo(this, [self, now, removedText, removedRich] {
        if (self)
            self->applyChange(now, removedText, EditOrigin::replay, removedRich);
    });
}

void EditorTextView::beginTypingRun(UndoManager *undo)
{
    if (m_typingRun == undo)
        return;
    breakUndoCoalescing();
    // A group of its own, never the one an earlier edit of this event-loop turn opened.
    undo->closeEventGroup();
    undo->beginUndoGrouping();
    m_typingRun = undo;
}

void EditorTextView::breakUndoCoalescing()
{
    m_runCaret = -1;
    // m_typingRun is cleared before the group ends, so a call that comes back here meanwhile
    // cannot end it twice.
    if (UndoManager *undo = std::exchange(m_typingRun, nullptr))
        undo->endUndoGrouping();
}

void EditorTextView::setStorage(QTextDocument *storage)
{
    if (document())
        disconnect(document(), &QTextDocument::contentsChange, this, &EditorTextView::contentsChanged);
    setDocument(storage);
    connect(storage, &QTextDocument::contentsChange, this, &EditorTextView::contentsChanged);
    resyncText();
}

void EditorTextView::resyncText()
{
    // Text the document put in is no part of the typing before it.
    breakUndoCoalescing();
    m_expected = StorageText::text(*document());
    // No cursor has position -1, so the next noteSelection reports even if the caret is where it
    // was.
    m_lastAnchor = m_lastPosition = -1;
}

// The safety net: a change of the text that no funnel path made (accessibility, a future Qt
// path) is reported after the fact, unvetted. Format changes and preedits change no text.
void EditorTextView::contentsChanged(int position, int removed, int added)
{
    if (m_applying)
        return;
    // The whole text is being replaced, so there is nothing to compare: clearing the flag cancels
    // a check already queued, and the mirror is reread once control is back in the event loop.
    if (contentsReplacing && contentsReplacing()) {
        m_expected.clear();
        m_outsideCheckQueued = false;
        QMetaObject::invokeMethod(this, [this] { resyncText(); }, Qt::QueuedConnection);
        return;
    }
    // A format change arrives as equal counts removed and added, so the text itself decides. The
    // positions stop at characterCount() - 1 because Qt counts a final paragraph separator that
    // the text doesn't have.
    if (removed == added) {
        QTextCursor span(document());
        span.setPosition(std::min(position, document()->characterCount() - 1));
        span.setPosition(std::min(position + added, document()->characterCount() - 1), QTextCursor::KeepAnchor);
        if (normalizedInput(span.selectedText()) == m_expected.mid(position, added))
            return;
    }
    if (m_outsideCheckQueued)
        return;
    m_outsideCheckQueued = true;
    QMetaObject::invokeMethod(this, &EditorTextView::checkOutsideChange, Qt::QueuedConnection);
}

void EditorTextView::checkOutsideChange()
{
    // applyChange may have run the check already, or a replacement cancelled it, before the queued
    // call arrives.
    if (!m_outsideCheckQueued)
        return;
    m_outsideCheckQueued = false;
    const QString now = StorageText::text(*document());
    if (now == m_expected)
        return;
    breakUndoCoalescing();
    // Undoable like any edit: the step puts back the text it replaced.
    const QString old = std::exchange(m_expected, now);
    const TextDifference change = textDifference(old, now);
    m_userTyping = m_importing = false;
    // change.range counts in the old text, but undo has to select what stands there now, hence the
    // replacement's length. If "c" became "XY" at 2, the step covers 2, 2 and puts back "c".
    recordUndo({change.range.location, change.replacement.size()}, old.mid(change.range.location, change.range.length),
               std::nullopt);
    if (m_delegate)
        m_delegate->textDidChange();
    noteSelection();
}

void EditorTextView::noteSelection()
{
    if (m_applying)
        return;
    const QTextCursor cursor = textCursor();
    if (cursor.anchor() == m_lastAnchor && cursor.position() == m_lastPosition)
        return;
    // A caret the typing didn't put there ends the run.
    if (m_typingRun && (cursor.anchor() != m_runCaret || cursor.position() != m_runCaret))
        breakUndoCoalescing();
    m_lastAnchor = cursor.anchor();
    m_lastPosition = cursor.position();
    if (m_delegate)
        m_delegate->textViewDidChangeSelection();
    scrollCaretToVisible();
}

QRect EditorTextView::caretRect() const
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    // The viewport sits below the top inset inside this view.
    return cursorRect(cursor).translated(0, m_inset);
}

void EditorTextView::scrollCaretToVisible()
{
    // In machine mode this scrolls just while there is marked text.
    if (!m_scroll || (machineMode && !m_markedText))
        return;
    const QRect caret = caretRect();
    // The vertical margin is half the caret plus half the inset: a caret of 30 and an inset of 12
    // keep 21 pixels clear on either side of its centre.
    m_scroll->ensureVisible(caret.center().x(), caret.center().y(), 0, caret.height() / 2 + m_inset / 2);
}

void EditorTextView::cutSelection()
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    copy();
    deleteSelection();
}

void EditorTextView::deleteSelection()
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        applyChange({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()}, QString(),
                    EditOrigin::command);
}

void EditorTextView::pasteClipboard()
{
    if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
        insertFromMimeData(data);
}

void EditorTextView::undo()
{
    // The open typing group must be closed first, so that undo finds it complete and takes back
    // the run as one step.
    breakUndoCoalescing();
    if (UndoManager *manager = undoManager(); manager && manager->canUndo())
        manager->undo();
}

void EditorTextView::redo()
{
    breakUndoCoalescing();
    if (UndoManager *manager = undoManager(); manager && manager->canRedo())
        manager->redo();
}
