// The editor's typing pipeline: the vetting of every edit, the report after it, the folding of
// refresh requests into one refresh per event-loop turn, and the refresh itself.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "editor/FindBar.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/TextLayout.h"
#include "platform/UndoManager.h"
#include "writing/TavelinWritingDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

namespace {
constexpr qsizetype bulkUnits = 8;

bool replaying(const UndoManager *undo)
{
    return undo && (undo->isUndoing() || undo->isRedoing());
}
}

UndoManager *EditorWindowController::undoManagerForTextView()
{
    return m_document.undoManager();
}

bool EditorWindowController::shouldChangeText(TextRange range, const std::optional<QString> &replacement)
{
    m_pendingWordEdit.reset();
    if (m_document.word() && replacement && !replaying(m_document.undoManager())) {
        try {
            m_pendingWordEdit = m_document.word()->replacing(range, *replacement);
        } catch (const Error &error) {
            m_document.presentError(error);
            return false;
        }
    }
    m_pendingCharacters = replacement ? replacement->size() : 0;
    m_pendingReplacement = replacement;
    return true;
}

bool EditorWindowController::shouldChangeTexts(const std::vector<TextEdit> &edits)
{
    if (!m_document.word())
        return true;
    // Each edit applies to the package the edits before it made.
    WordPackagePtr package = m_document.word();
    try {
        for (const TextEdit &edit : edits)
            package = package->replacing(edit.range, edit.replacement);
    } catch (const Error &error) {
        m_document.presentError(error);
        return false;
    }
    return true;
}

// The package follows the text: the copy vetted for this change when its text is the text now
// (no difference scan), else the document works the change out; when the package refuses it the
// text goes back to the package's, and the change leaves no undo step behind. Texts compare unit
// for unit: canonically equal is not equal here, or later ranges would land off in the XML.
void EditorWindowController::synchronizeWord()
{
    const QString now = m_document.text();
    if (m_document.word()->text() == now)
        return;
    if (m_pendingWordEdit && m_pendingWordEdit->text() == now) {
        m_document.installWordEdit(m_pendingWordEdit);
        return;
    }
    if (m_document.syncWordPackage())
        return;
    if (UndoManager *undo = m_document.undoManager(); undo && !replaying(undo))
        undo->discardSince(m_textView->changeMark());
}

void EditorWindowController::textDidChange()
{
    if (m_document.word())
        synchronizeWord();
    m_pendingWordEdit.reset();
    const bool typed = m_textView->isUserTyping() && !replaying(m_document.undoManager());
    if (WritingToolsLink *writing = m_document.writing())
        writing->textChanged(typed, m_pendingReplacement);
    m_document.changed();
    const qsizetype length = StorageText::length(m_document.storage());
    const bool bulk = m_pendingCharacters > bulkUnits || std::abs(length - m_lastLength) > bulkUnits;
    const std::optional<QString> strike = m_pendingReplacement;
    m_lastLength = length;
    m_pendingCharacters = 0;
    m_pendingReplacement.reset();
    queueRefresh(true, bulk, strike);
}

void EditorWindowController::textViewDidChangeSelection()
{
    if (WritingTools *writing = tools())
        writing->selectionChanged();
    queueRefresh(false, false, std::nullopt);
}

QRectF EditorWindowController::caretInScene() const
{
    QTextDocument &storage = m_document.storage();
    const int position = m_textView->textCursor().selectionStart();
    const qreal lineHeight = Settings::shared().actualLineHeight();
    QRectF box(0, 0, 1, lineHeight);
    if (auto *layout = qobject_cast<TextLayout *>(storage.documentLayout())) {
        // Lays out only the blocks up to the caret.
        if (const QRectF caret = layout->caretBox(position); !caret.isNull())
            box = QRectF(caret.left(), caret.top(), 1, caret.height());
    } else if (const QTextBlock block = storage.findBlock(position); block.isValid()) {
        const QRectF blockRect = storage.documentLayout()->blockBoundingRect(block);
        const QTextBlockFormat format = block.blockFormat();
        const bool fixed = format.lineHeightType() == QTextBlockFormat::FixedHeight;
        box.moveTop(blockRect.top());
        box.moveLeft(blockRect.left());
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        if (line.isValid()) {
            // The line box, not the glyph box: a fixed-height block's lines are one pitch apart.
            box.moveTop(blockRect.top() + (fixed ? line.lineNumber() * format.lineHeight() : line.y()));
            box.setHeight(fixed ? format.lineHeight() : line.height());
            box.moveLeft(blockRect.left() + line.cursorToX(position - block.position()));
        }
    }
    // The text starts below the top inset; positions, unlike viewport geometry, are current at once.
    const QPoint origin = m_textView->mapTo(m_scene, QPoint(0, m_textView->textInset()));
    return box.translated(origin);
}
