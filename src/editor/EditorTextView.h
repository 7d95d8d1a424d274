#pragma once

#include "platform/TextRange.h"
#include "platform/UndoManager.h"

#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class EditorScrollView;

// Where an edit came from: whether it counts as typing and whether it reads a pasteboard.
enum class EditOrigin { typing, importing, command, replay };

// One change of the text: a range of the current text and what replaces it.
struct TextEdit {
    TextRange range;
    QString replacement;
    bool operator==(const TextEdit &) const = default;
};

// What the text view asks of its window before and after each change of the text.
class EditorTextViewDelegate {
public:
    virtual ~EditorTextViewDelegate() = default;
    // The undo manager the view records its edits in.
    virtual UndoManager *undoManagerForTextView() = 0;
    // Before a change is applied; false refuses it (the text stays as it was).
    virtual bool shouldChangeText(TextRange range, const std::optional<QString> &replacement) = 0;
    // Before a sequence of changes that must apply together (a drag that moves text): false
    // refuses all of them. Each change is then still asked for with shouldChangeText.
    virtual bool shouldChangeTexts(const std::vector<TextEdit> &edits) = 0;
    virtual void textDidChange() = 0;
    virtual void textViewDidChangeSelection() = 0;
};

// The editor's text view over a document's own storage. Every path that changes the text goes
// through applyChange(): it asks the delegate, applies the change through a cursor in one edit
// block, records the undo step in the document's undo manager and reports after. Qt's own undo
// stays off. Inside an EditorScrollView it never scrolls itself: the scroll view's position is
// the window's to set, except in editing mode or during a composition.
class EditorTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit EditorTextView(QWidget *parent = nullptr);
    // A typing run still open leaves its group closed.
    ~EditorTextView() override;

    // Shows the storage and watches it for changes made outside the funnel.
    void setStorage(QTextDocument *storage);
    void setDelegate(EditorTextViewDelegate *delegate) { m_delegate = delegate; }
    void setScrollView(EditorScrollView *scroll) { m_scroll = scroll; }
    EditorScrollView *scrollView() const { return m_scroll; }

    bool machineMode = true;
    std::function<void()> manualScroll;
    std::function<void()> compositionEnded;
    // A composition began or its preedit changed: the text did not.
    std::function<void()> markedTextChanged;
    // True while keyboard input is being applied; read by the delegate as the change is reported.
    bool isUserTyping() const { return m_userTyping; }
    bool isImportingText() const { return m_importing; }
    bool hasMarkedText() const { return m_markedText; }

    // The char format inserted text takes when the document is not rich (the typing attributes).
    void setTypingFormat(const QTextCharFormat &format) { m_typingFormat = format; }
    // The text inset above and below the text.
    void setTextInset(int inset);
    int textInset() const { return m_inset; }

    // The one edit funnel. The replacement is normalised first (CR LF, CR, U+2028 and U+2029
    // become "\n"); a rich fragment, when given, is what gets inserted. False when refused.
    bool applyChange(TextRange range, const QString &replacement, EditOrigin origin,
                     const std::optional<QTextDocumentFragment> &rich = std::nullopt);
    static QString normalizedInput(QString text);

    // Tells the safety net to take the storage's current text as known (after the document
    // replaced its contents itself). Whether such a replacement is running now is asked here.
    void resyncText();
    std::function<bool()> contentsReplacing;
    // Before rich text from outside is inserted.
    std::function<void(const QTextDocumentFragment &fragment)> richContentArriving;

    // The caret in this view, at the start of the selection.
    QRect caretRect() const;
    // Brings the caret into the scroll view's visible area, in editing mode or while composing.
    void scrollCaretToVisible();

    // Moves the selected text to a location of the current text, as a drag inside the view
    // does: two edits in one undo step. False when nothing moved.
    bool moveSelection(qsizetype target, const QMimeData &data);

    // The edit commands, each through the funnel.
    void cutSelection();
    void deleteSelection();
    void pasteClipboard();
    void undo();
    void redo();

    // Typed edits in a row form one undo group, opened by the first key of the run. The run ends
    // here, and by itself on a caret move the typing didn't make, a non-typed edit, undo or redo.
    void breakUndoCoalescing();
    bool isCoalescingTyping() const { return m_typingRun != nullptr; }
    // The undo history as it stood just before the latest change's step: taking back everything
    // since leaves no trace of a change that was rolled back.
    UndoManager::Mark changeMark() const { return m_changeMark; }
    // Pastes, drops and middle-click pastes: pictures are left out.
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool keyEdit(QKeyEvent *event);
    std::optional<TextRange> deletionRange(QKeyEvent *event) const;
    void pageBy(int direction, bool extend);
    void autoScrollStep();
    void contentsChanged(int position, int removed, int added);
    void checkOutsideChange();
    void noteSelection();
    UndoManager *undoManager() const;
    bool replaying() const;
    void beginTypingRun(UndoManager *undo);
    void recordUndo(TextRange now, const QString &removedText, const std::optional<QTextDocumentFragment> &removedRich);

    EditorTextViewDelegate *m_delegate = nullptr;
    EditorScrollView *m_scroll = nullptr;
    QTextCharFormat m_typingFormat;
    int m_inset = 0;
    bool m_userTyping = false;
    bool m_importing = false;
    bool m_markedText = false;
    bool m_applying = false;
    bool m_outsideCheckQueued = false;
    // The text as the funnel left it, for the safety net.
    QString m_expected;
    int m_lastAnchor = -1, m_lastPosition = -1;
    QTimer m_autoScroll;
    QPoint m_dragGlobal;
    // The undo manager whose group the typing run holds open, and where the run left the caret.
    QPointer<UndoManager> m_typingRun;
    int m_runCaret = -1;
    UndoManager::Mark m_changeMark;
};
