/*
 * Answers the writing tools' questions about a document by passing them to the document, its
 * storage or its current editor. Between two calls of lastChange(), storageChanged() merges the
 * storage's reports into one span, which lastChange() turns into a text change and thereby uses
 * up. When the span is unknown or doesn't add up, it returns nothing and the caller has to compare
 * whole texts. The tools class at the end joins such a view with the tools and registers itself as
 * the factory for documents.
 */
#include "writing/TavelinWritingDocument.h"

#include "document/EditorLink.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

TavelinWritingDocument::TavelinWritingDocument(TavelinDocument &document)
    : m_document(document), m_reportedCount(document.storage().characterCount())
{
    // The storage reports its changes only once it has a layout; a window gives it one, but
    // the tools may come first, and every change must be heard.
    (void)document.storage().documentLayout();
    connect(&document, &TavelinDocument::storageContentsChange, this, &TavelinWritingDocument::storageChanged);
}

QString TavelinWritingDocument::text() const
{
    return m_document.text();
}

qsizetype TavelinWritingDocument::textLength() const
{
    return StorageText::length(m_document.storage());
}

// The first change after a report starts a new span, and later ones widen it. Once the span is
// unknown it stays so until the next report, because a later change can't restore what was lost.
void TavelinWritingDocument::storageChanged(int position, int removed, int added)
{
    if (m_reported) {
        m_reported = false;
        m_known = true;
        m_start = position;
        m_end = qsizetype(position) + added;
        m_removed = removed;
    } else if (m_known) {
        // Both spans in the text as it is now, before this change: their union, then this change.
        const qsizetype start = std::min<qsizetype>(m_start, position);
        const qsizetype endBefore = std::max<qsizetype>(m_end, qsizetype(position) + removed);
        // What the union adds outside the old span was untouched since the report, so it counts as
        // removed from the reported text. Say 3 units were typed at 5, giving [5, 8) with 0
        // removed, and then 4 units at 2 become 1: the union is [2, 8), removed grows to 3, and
        // the span ends as [2, 5).
        m_removed += (m_start - start) + (endBefore - m_end);
        m_end = endBefore - removed + added;
        m_start = start;
    }
    // A read replaces everything: the tools compare whole texts then.
    if (m_document.isReplacingContent())
        m_known = false;
}

// Const, yet it uses up the span: a second call without a change in between returns nothing.
std::optional<TextChange> TavelinWritingDocument::lastChange() const
{
    const QTextDocument &storage = m_document.storage();
    const qsizetype count = storage.characterCount();
    // Updated even when nothing is returned, so the next change is measured against the text of
    // this call.
    const qsizetype before = std::exchange(m_reportedCount, count);
    if (std::exchange(m_reported, true) || !m_known)
        return std::nullopt;
    qsizetype start = m_start;
    qsizetype end = m_end;
    qsizetype removed = m_removed;
    // The storage's reports may be coarse, and may take in its final paragraph separator,
    // which the text doesn't hold; anything that doesn't add up is left to a full comparison.
    if (start < 0 || removed < 0 || end < start || end > count || before - removed + (end - start) != count)
        return std::nullopt;
    // Takes the final separator off both sides. If "abc" becomes "abcde" and is reported as 4
    // units replaced by 6, count is 6 and the overflow 1, which leaves 3 units replaced by 5.
    if (const qsizetype overflow = end - (count - 1); overflow > 0) {
        if (removed < overflow)
            return std::nullopt;
        end -= overflow;
        removed -= overflow;
    }
    // The reported text had before - 1 units without its separator, and a removal can't reach
    // beyond them.
    if (start + removed > before - 1)
        return std::nullopt;
    QString inserted;
    if (end > start) {
        QTextCursor cursor(&m_document.storage());
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        inserted = cursor.selectedText();
        if (inserted.size() != end - start)
            return std::nullopt;
        // The selection has U+2029 between blocks. It is swapped one unit for one, so the length
        // checked above still holds.
        inserted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    return TextChange {start, removed, inserted};
}

std::optional<QString> TavelinWritingDocument::filePath() const
{
    const QString path = m_document.filePath();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> TavelinWritingDocument::fileType() const
{
    const QString type = m_document.fileType();
    return type.isEmpty() ? std::nullopt : std::optional<QString>(type);
}

QByteArray TavelinWritingDocument::data(const QString &type) const
{
    return m_document.data(type);
}

QUuid TavelinWritingDocument::recoveryId() const
{
    return m_document.recoveryID();
}

std::optional<QUuid> TavelinWritingDocument::writingIdentity() const
{
    return m_document.writingIdentity();
}

// Nothing means that there is no Word package; an empty list means that there is one without
// entries.
std::optional<QList<OutlineEntry>> TavelinWritingDocument::wordOutline() const
{
    if (const WordPackagePtr &word = m_document.word())
        return word->outline();
    return std::nullopt;
}

int TavelinWritingDocument::headerLevel(qsizetype location) const
{
    if (!m_document.richText())
        return 0;
    // A location outside the storage finds an invalid block, whose default format gives 0 as well.
    return m_document.storage().findBlock(int(location)).blockFormat().headingLevel();
}

void TavelinWritingDocument::validateRevision(const DocumentRevision &revision) const
{
    m_document.validateRevision(revision.type, revision.data);
}

void TavelinWritingDocument::restoreRevision(const DocumentRevision &revision)
{
    m_document.restoreRevision(revision.type, revision.data);
}

// Looked up on each call, as the document's editor can change. It is null when there is no
// controller or it is no EditorLink, and the callers then do nothing or give an empty answer.
EditorLink *TavelinWritingDocument::editor() const
{
    return dynamic_cast<EditorLink *>(m_document.editorController());
}

std::optional<TextRange> TavelinWritingDocument::selectedRange() const
{
    EditorLink *link = editor();
    return link ? link->selectedRange() : std::nullopt;
}

bool TavelinWritingDocument::editorIsKeyWindow() const
{
    EditorLink *link = editor();
    return link && link->isKeyWindow();
}

void TavelinWritingDocument::navigate(qsizetype location)
{
    if (EditorLink *link = editor())
        link->navigate(location);
}

void TavelinWritingDocument::updateSessionIndicator()
{
    if (EditorLink *link = editor())
        link->updateSessionIndicator();
}

DocumentWritingTools::DocumentWritingTools(TavelinDocument &document, WritingStore &store, WritingClock &clock)
    : TavelinWritingDocumentHolder(document), WritingTools(view, store, clock)
{
}

WritingTools *DocumentWritingTools::of(TavelinDocument &document)
{
    return dynamic_cast<WritingTools *>(document.writing());
}

void DocumentWritingTools::install()
{
    // Documents made this way get the constructor's defaults, the shared store and the system
    // clock.
    TavelinDocument::setWritingToolsFactory([](TavelinDocument &document) -> std::unique_ptr<WritingToolsLink> {
        return std::make_unique<DocumentWritingTools>(document);
    });
}
