// Outline, bookmarks and revisions of the writing tools.
#include "writing/WritingTools.h"

#include "app/settings/Localization.h"
#include "platform/FileError.h"
#include "writing/TextScanner.h"

#include <QRegularExpression>

namespace {
// Used by capture when the document reports no file type.
const QString plainTextType = QStringLiteral("public.utf8-plain-text");

// Only titles starting with one of these can match the heading expression, which spares the
// expression almost every paragraph of a long text.
bool mayStartHeading(QChar first)
{
    // These are the first letters of the words in headingExpression, in both cases because the
    // words match regardless of case. A word added there needs its letter here, or its headings
    // are never tested.
    switch (first.unicode()) {
    case u'#': case u'c': case u'C': case u'p': case u'P':
    case u'г': case u'Г': case u'ч': case u'Ч':
        return true;
    default:
        return false;
    }
}

const QRegularExpression &headingExpression()
{
    // Hashes need white space after them, so "#tag" is no heading. A word needs something after
    // it, so "Chapter One" matches and "Chapter" alone does not. The Unicode option extends \s and
    // \S to all Unicode white space.
    static const QRegularExpression expression(
        QStringLiteral("^(#{1,6}\\s+|(?i:глава|часть|chapter|part)\\s+\\S)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}
}

QList<OutlineEntry> WritingTools::outline(const WritingDocument &document)
{
    // A Word outline is returned as it is, even if empty; the text is searched only when the
    // document offers none.
    if (auto word = document.wordOutline())
        return *word;
    return outlineOf(document, document.text());
}

// Walks the text paragraph by paragraph and prefers the document's own header level to marks in
// the text. The text must be the document's own, since its offsets are passed to headerLevel.
// Entries point at the start of the paragraph, not at its first visible character.
QList<OutlineEntry> WritingTools::outlineOf(const WritingDocument &document, const QString &text)
{
    QList<OutlineEntry> entries;
    const qsizetype length = text.size();
    for (qsizetype start = 0; start < length;) {
        const qsizetype end = TextScanner::paragraphEnd(text, start);
        qsizetype first = start;
        while (first < end && TextScanner::isWhiteSpace(text[first].unicode()))
            ++first;
        // A paragraph of white space alone gives no entry, whatever its header level.
        if (first < end) {
            const int level = document.headerLevel(start);
            if (level >= 1) {
                entries.append({TextScanner::trimmed(text.mid(start, end - start)), start, level});
            } else if (mayStartHeading(text[first])) {
                QString title = TextScanner::trimmed(text.mid(start, end - start));
                if (headingExpression().match(title).hasMatch()) {
                    // The number of hashes is the level: "## Plan" becomes "Plan" at level 2. A
                    // heading word has no hashes, keeps its full title and gets level 1.
                    qsizetype marks = 0;
                    while (marks < title.size() && title[marks] == u'#')
                        ++marks;
                    if (marks > 0)
                        title = TextScanner::trimmed(title.mid(marks), true);
                    entries.append({title, start, int(std::max<qsizetype>(marks, 1))});
                }
            }
        }
        // The loop ends only because paragraphEnd lies beyond start.
        start = end;
    }
    return entries;
}

QString WritingTools::anchor(const QString &text, qsizetype location)
{
    if (text.isEmpty())
        return {};
    // A location at the very end belongs to the last paragraph: in a text of 10 units, 10 is
    // looked up as 9.
    const qsizetype at = std::clamp<qsizetype>(location, 0, text.size() - 1);
    const qsizetype start = TextScanner::paragraphStart(text, at);
    return text.mid(start, TextScanner::paragraphEnd(text, start) - start);
}

void WritingTools::addBookmark(const QString &name)
{
    if (!m_writable)
        return;
    // Without a selection the bookmark goes to the start of the document.
    const std::optional<TextRange> selection = m_document.selectedRange();
    const qsizetype location = selection ? selection->location : 0;
    TextBookmark bookmark;
    bookmark.location = location;
    bookmark.anchor = anchor(m_document.text(), location);
    bookmark.title = TextScanner::trimmed(name);
    // An empty name falls back to the opening characters of the paragraph, and a blank paragraph
    // to the localized word below.
    if (bookmark.title.isEmpty())
        bookmark.title = TextScanner::leftClusters(TextScanner::trimmed(bookmark.anchor), bookmarkTitleCharacters);
    if (bookmark.title.isEmpty())
        bookmark.title = L("bookmark");
    m_metadata.bookmarks.append(bookmark);
    emit metadataChanged();
    persist();
}

void WritingTools::navigate(qsizetype location)
{
    m_document.navigate(location);
}

DocumentRevision WritingTools::capture(const QString &name)
{
    // Throws instead of returning quietly as addBookmark does; addRevision and restore catch it
    // and show the description.
    if (!m_writable)
        throw fileError(CocoaError::fileWriteNoPermission);
    DocumentRevision revision;
    revision.name = TextScanner::trimmed(name);
    if (revision.name.isEmpty())
        revision.name = L("revision");
    revision.type = m_document.fileType().value_or(plainTextType);
    revision.data = m_document.data(revision.type);
    revision.text = m_document.text();
    revision.date = m_clock.now();
    // Saved before it joins the list, so a save that throws leaves m_revisions as it was.
    m_store.save(revision, m_id);
    m_revisions.prepend(revision);
    emit revisionsChanged();
    return revision;
}

void WritingTools::addRevision(const QString &name)
{
    try {
        capture(name);
        // Success clears the message of an earlier failure.
        setError(std::nullopt);
    } catch (const Error &failure) {
        setError(failure.description);
    }
}

void WritingTools::restore(const DocumentRevision &revision)
{
    try {
        // The order protects the current text. A revision that fails validation leaves no extra
        // snapshot behind, and the document is replaced only after its present state has been
        // captured. As capture throws when writing is not allowed, nothing is restored then
        // either.
        m_document.validateRevision(revision);
        capture(L("beforeRestore"));
        m_document.restoreRevision(revision);
    } catch (const Error &failure) {
        setError(failure.description);
    }
}
