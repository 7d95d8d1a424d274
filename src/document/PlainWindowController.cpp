/*
 * Shows a document's storage in a text view and turns changes of its text into undo steps. Edits
 * arrive through contentsChange in storageChanged, which compares the text with m_lastText, offers
 * the difference to a Word package if there is one, registers the inverse and then informs the
 * writing tools and the document. Undoing goes through replace, which edits the storage and so
 * comes back through storageChanged. m_lastText must therefore match the storage after each path,
 * or the next difference would be wrong.
 */
#include "document/PlainWindowController.h"

#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"
#include "platform/UndoManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>

std::function<void(QMainWindow &, TavelinDocument &)> PlainWindowController::menuInstaller;

namespace {
// Undo and Redo belong to the document's undo manager: the text view must not take their keys.
class PlainTextView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

    // True while a paste or a drop inserts its text: not typed.
    bool isPasting() const { return m_pasting; }

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        // The storage reports its change during the call below, so storageChanged can read this
        // flag while the text is being inserted.
        m_pasting = true;
        QTextEdit::insertFromMimeData(source);
        m_pasting = false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                // Leaving the override unaccepted lets the key go on as a shortcut, so the
                // window's Undo and Redo actions can receive it.
                event->ignore();
                return false;
            }
        }
        return QTextEdit::event(event);
    }

private:
    bool m_pasting = false;
};
}

PlainWindowController::PlainWindowController(TavelinDocument &document)
    : WindowController(new QMainWindow), m_document(document)
{
    auto *main = static_cast<QMainWindow *>(window());
    main->resize(900, 700);
    m_textView = new PlainTextView(main);
    m_textView->setDocument(&document.storage());
    m_textView->setAcceptRichText(bool(document.richText()));
    main->setCentralWidget(m_textView);
    m_textView->setFocus();
    // The baseline for the first comparison, taken before contentsChange is connected.
    m_lastText = document.text();
    // The writing tools come with the window, so an opened file is bound to its writing data.
    document.writing();
    connect(&document.storage(), &QTextDocument::contentsChange, this, &PlainWindowController::storageChanged);
    // Text typed into plain text and Word takes the writing font and ink, wherever the caret is.
    const QTextCharFormat typing = Settings::shared().attributes().charFormat();
    // Moving the caret makes the view adopt the format of the text around it, so the typing format
    // is set again after each move. RTF keeps the surrounding format.
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, [this, typing] {
        if (!m_document.richText())
            m_textView->setCurrentCharFormat(typing);
    });
    if (!document.richText())
        m_textView->setCurrentCharFormat(typing);
    connect(&document, &TavelinDocument::saveStatusChanged, this, &PlainWindowController::updateTitle);
    // Content replaced as a whole is no edit: the baseline moves along, and the new content may
    // differ in whether it takes rich text.
    connect(&document, &TavelinDocument::contentReplaced, this, [this] {
        m_lastText = m_document.text();
        m_textView->setAcceptRichText(bool(m_document.richText()));
    });
    // A restored revision is an undo step of its own, never merged with the typing before it.
    connect(&document, &TavelinDocument::revisionWillRestore, this, [this] {
        if (UndoManager *undo = m_document.undoManager())
            undo->closeEventGroup();
    });
    connect(&document, &TavelinDocument::revisionRestored, this, [this] {
        QTextCursor cursor = m_textView->textCursor();
        cursor.setPosition(0);
        m_textView->setTextCursor(cursor);
    });
    if (menuInstaller)
        menuInstaller(*main, document);
    updateTitle();
}

PlainWindowController::~PlainWindowController() = default;

void PlainWindowController::windowWillClose()
{
    // The storage belongs to the document and can change after the window has closed; such changes
    // must no longer reach this controller.
    disconnect(&m_document.storage(), nullptr, this, nullptr);
}

void PlainWindowController::updateTitle()
{
    window()->setWindowTitle(QStringLiteral("Tavelin \u2014 ") + m_document.displayName());
}

// Every change of the text becomes one undo step: the differing middle of the old and new text.
void PlainWindowController::storageChanged()
{
    // Set while a refused Word edit is being taken back, so that the correction isn't handled as
    // an edit itself.
    if (m_applying)
        return;
    if (m_document.isReplacingContent()) {
        m_lastText = m_document.text();
        return;
    }
    const QString now = m_document.text();
    if (now == m_lastText)
        return;  // a change of formats only
    // Common start and end are stripped. From "abc" to "abXc" the prefix is 2 and the suffix 1, so
    // nothing was removed and one character was inserted.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(now.size(), m_lastText.size());
    while (prefix < shorter && now[prefix] == m_lastText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The limit keeps the suffix from overlapping the prefix: from "aa" to "aaa" the prefix is 2,
    // so the suffix stays 0 and one character counts as inserted. Without it the lengths could
    // turn negative.
    while (suffix < shorter - prefix && now[now.size() - 1 - suffix] == m_lastText[m_lastText.size() - 1 - suffix])
        ++suffix;
    const QString removed = m_lastText.mid(prefix, m_lastText.size() - prefix - suffix);
    const qsizetype insertedLength = now.size() - prefix - suffix;
    UndoManager *undo = m_document.undoManager();
    // Undo and redo also arrive here, since they edit the storage; they skip the package edit
    // below and aren't reported as typing.
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    WordPackagePtr edited;
    if (m_document.word() && !replaying) {
        // A Word document's text is its package's: an edit the package refuses is taken back.
        try {
            // The range is counted in the old text, which the package still holds, while the
            // replacement comes from the new one. The result is kept aside and installed further
            // down.
            edited = m_document.word()->replacing({prefix, removed.size()}, now.mid(prefix, insertedLength));
        } catch (const Error &error) {
            m_applying = true;
            // Puts the removed text back over the inserted one. Returning afterwards leaves no
            // undo step and tells neither the tools nor the document of a change.
            replace(prefix, insertedLength, removed);
            m_applying = false;
            m_lastText = m_document.text();
            m_document.presentError(error);
            return;
        }
    }
    m_lastText = now;
    if (undo) {
        QPointer<PlainWindowController> self(this);
        // Registered during an undo as well, where the inverse of the inverse becomes the redo
        // step. For the "abXc" example the step replaces one character at 2 with nothing. The
        // guarded pointer makes it do nothing once the controller is gone.
        undo->registerUndo(this, [self, prefix, insertedLength, removed] {
            if (self)
                self->replace(prefix, insertedLength, removed);
        });
    }
    if (edited)
        m_document.installWordEdit(edited);
    if (WritingToolsLink *tools = m_document.writing()) {
        const bool pasted = static_cast<PlainTextView *>(m_textView)->isPasting();
        const QString inserted = now.mid(prefix, insertedLength);
        // The first argument is true for typing alone, not for pastes, drops, undo or redo. The
        // inserted text is withheld during undo and redo, and is an empty string for a plain
        // deletion.
        tools->textChanged(!replaying && !pasted, replaying ? std::nullopt : std::optional<QString>(inserted));
    }
    m_document.changed();
}

void PlainWindowController::replace(qsizetype location, qsizetype length, const QString &text)
{
    QTextCursor cursor(&m_document.storage());
    cursor.setPosition(int(location));
    // Keeping the anchor selects the old range, so insertText replaces it as one change and the
    // storage reports the old and new text together.
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    m_textView->setTextCursor(cursor);
}

std::optional<TextRange> PlainWindowController::selectedRange() const
{
    if (!m_textView)
        return std::nullopt;
    const QTextCursor cursor = m_textView->textCursor();
    return TextRange {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool PlainWindowController::isKeyWindow() const
{
    return window() && QGuiApplication::applicationState() == Qt::ApplicationActive && window()->isActiveWindow();
}

void PlainWindowController::navigate(qsizetype location)
{
    if (!m_textView)
        return;
    QTextCursor cursor = m_textView->textCursor();
    // characterCount includes the final paragraph separator, so the last caret position is one
    // less; an empty document has a count of 1 and allows position 0.
    cursor.setPosition(int(std::clamp<qsizetype>(location, 0, m_document.storage().characterCount() - 1)));
    m_textView->setTextCursor(cursor);
    m_textView->ensureCursorVisible();
    m_textView->setFocus();
}
