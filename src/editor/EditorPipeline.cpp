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

// The package follows the text: the vetted copy when it matches, else the change worked out
// from the package's text; when even that is refused, the text goes back to the package's.
void EditorWindowController::synchronizeWord()
{
    const WordPackagePtr package = m_document.word();
    const QString now = m_document.text();
    const QString &old = package->text();
    if (old == now || old.normalized(QString::NormalizationForm_C) == now.normalized(QString::NormalizationForm_C))
        return;
    if (m_pendingWordEdit && m_pendingWordEdit->text() == now) {
        m_document.installWordEdit(m_pendingWordEdit);
        return;
    }
    const qsizetype shorter = std::min(old.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    try {
        m_document.installWordEdit(package->replacing({prefix, old.size() - prefix - suffix},
                                                      now.mid(prefix, now.size() - prefix - suffix)));
    } catch (const Error &error) {
        m_resettingText = true;
        StorageText::replace(m_document.storage(), old, Settings::shared().attributes());
        m_resettingText = false;
        m_textView->resyncText();
        m_document.presentError(error);
    }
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

void EditorWindowController::queueRefresh(bool edited, bool bulk, const std::optional<QString> &strikeCharacter)
{
    m_editPending = m_editPending || edited;
    m_bulkPending = m_bulkPending || bulk;
    if (edited)
        m_queuedStrikeCharacter = strikeCharacter;
    if (m_refreshQueued || m_closed)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            const bool edited = std::exchange(m_editPending, false);
            const bool bulk = std::exchange(m_bulkPending, false);
            const std::optional<QString> strike = std::exchange(m_queuedStrikeCharacter, std::nullopt);
            if (!m_closed)
                refresh(true, edited, bulk, strike);
        },
        Qt::QueuedConnection);
}

QRectF EditorWindowController::caretInScene() const
{
    const QTextDocument &storage = m_document.storage();
    const int position = m_textView->textCursor().selectionStart();
    const QTextBlock block = storage.findBlock(position);
    const qreal lineHeight = Settings::shared().actualLineHeight();
    QRectF box(0, 0, 1, lineHeight);
    if (block.isValid()) {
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

qreal EditorWindowController::paperTop() const
{
    const SceneMetrics metrics = m_scene->metrics();
    if (m_editing)
        return metrics.paper().top();
    // One top margin above the first line, wherever the text stands (below the find bar too).
    return m_textView->mapTo(m_scene, QPoint(0, m_textView->textInset())).y() - metrics.topMargin();
}

void EditorWindowController::applyPositions(qreal headX, qreal paperOffsetX, qreal scroll)
{
    m_scene->paperOffsetX = m_scene->metrics().classic ? std::round(paperOffsetX) : 0;
    const QRect editor = EditorLayout::rounded(m_scene->metrics().editor());
    m_scroll->move(editor.x(), m_scroll->y());
    m_scroll->verticalScrollBar()->setValue(int(std::lround(scroll)));
    m_mechanism->setHeadX(headX);
    m_mechanism->strike = 0;
    m_scene->headX = headX;
    m_scene->paperTop = paperTop();
    m_scene->update();
    m_mechanism->update();
}

// Until the carriage's motion model is wired in, the refresh jumps: the caret's line goes onto
// the typing line, the head to the caret, nothing animates.
void EditorWindowController::refresh(bool, bool edited, bool, const std::optional<QString> &strikeCharacter)
{
    if (m_updating || m_closed || !window())
        return;
    m_updating = true;
    ensureTextHeight();
    const bool marked = m_textView->hasMarkedText();
    if (edited && !marked) {
        m_mechanism->indicator()->showInput(m_editing ? std::nullopt : strikeCharacter);
        m_following = true;
    }
    m_scene->editing = m_editing;
    const QRectF caret = caretInScene();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const qreal documentY = caret.top() - m_scroll->y() + bar->value();
    const qreal limit = m_textView->height() - m_scroll->visibleSize().height();
    const qreal wanted = std::max(0.0, std::min(caret.top() + bar->value() - m_scene->metrics().lineY(), limit));
    const bool classic = m_scene->metrics().classic;
    const qreal targetX = classic ? m_scene->width() / 2.0 : caret.left();
    const bool follow = !m_editing && !marked && m_following && !m_textView->textCursor().hasSelection();
    qreal paperX = 0;
    if (classic)
        paperX = follow ? targetX + m_scene->paperOffsetX - caret.left() : m_scene->paperOffsetX;
    applyPositions(targetX, paperX, follow ? wanted : bar->value());
    m_lastCaretDocumentY = documentY;
    m_mechanism->setVisible(!m_editing);
    updateVisibility();
    updateChrome();
    m_updating = false;
}

void EditorWindowController::animationTick()
{
    // The carriage's tween runs here once its motion model is wired in.
    m_animationTimer.stop();
}

void EditorWindowController::stopFollowing()
{
    m_following = false;
    m_animationTimer.stop();
    m_mechanism->strike = 0;
    updateVisibility();
}

void EditorWindowController::returnToCursor()
{
    m_following = true;
    refresh(true, false, false, std::nullopt);
    m_textView->setFocus();
}

void EditorWindowController::scrolled()
{
    if (m_updating || m_layingOut || m_animationTimer.isActive() || m_closed)
        return;
    if (QApplication::mouseButtons() & Qt::LeftButton)
        m_following = false;
    if (m_following)
        return;
    const qreal headX = m_scene->metrics().classic ? m_scene->width() / 2.0 : caretInScene().left();
    m_mechanism->setHeadX(headX);
    m_scene->headX = headX;
    m_scene->paperTop = paperTop();
    updateVisibility();
    m_scene->update();
}

void EditorWindowController::updateVisibility()
{
    const QRectF caret = caretInScene();
    const QRectF band = QRectF(m_scroll->geometry()).adjusted(0, 4, 0, -4);
    const bool may = m_following || band.contains(caret.topLeft());
    const bool shows = may && !m_scroll->isFindBarVisible() && !m_textView->textCursor().hasSelection()
        && !m_textView->hasMarkedText();
    m_mechanism->setHeadVisible(shows);
    m_scene->headVisible = m_mechanism->headVisible();
    m_followButton->setHidden(m_following || m_editing);
    m_mechanism->update();
}
