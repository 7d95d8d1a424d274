/*
 * Connects one open document to its stored bookmarks, sessions and revisions, and computes its
 * statistics and outline. The constructor finds the identity, loads the data and binds the file;
 * later changes live in memory until persist() writes them, from the refresh timer when something
 * is dirty, after a save of the document, or on stopping. A failed load clears m_writable, which
 * the saving paths check first. m_lastText is the shared base for finding bookmarks, for the
 * digest stored with them and for selection counts.
 */
#include "writing/WritingTools.h"

#include "app/settings/Localization.h"
#include "writing/FileBookmark.h"

WritingTools::WritingTools(WritingDocument &document, WritingStore &store, WritingClock &clock, QObject *parent)
    : QObject(parent), m_document(document), m_store(store), m_clock(clock)
{
    // All three times start from the same reading, so the first interval is measured from
    // construction and not from zero.
    const double now = m_clock.uptime();
    m_lastTick = m_lastActivity = m_lastSessionPersist = now;
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshDelayMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        refresh();
        if (m_dirty)
            persist();
    });
    m_clockTimer.setInterval(clockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { tick(m_clock.uptime()); });

    // This is the fallback identity, which identity() returns unless the index already knows the
    // file.
    m_id = document.writingIdentity().value_or(document.recoveryId());
    const std::optional<QString> path = document.filePath();
    m_boundPath = path;
    // Binding comes last, so data that can't be loaded leaves the index as it was.
    try {
        m_id = m_store.identity(path, m_id);
        setMetadata(m_store.load(m_id));
        m_revisions = m_store.revisions(m_id);
        emit revisionsChanged();
        if (path)
            bindPath(m_id, *path);
    } catch (const Error &failure) {
        // After a failed load the lists in memory may be empty or partial, and saving them would
        // replace what is stored.
        m_writable = false;
        setError(L("writingLoadError") + QLatin1Char('\n') + failure.description);
    }
    // Must be set before reconcileBookmarks(), which searches it, and refresh(), which compares
    // the document with it.
    m_lastText = document.text();
    // A session still active in the loaded data comes back paused; without one the flag is false.
    setSessionPaused(m_metadata.activeSession.has_value());
    reconcileBookmarks();
    refresh();
    if (m_metadata.activeSession)
        startClock();
}

// The owner stops the tools before releasing them; releasing saves nothing.
WritingTools::~WritingTools() = default;

void WritingTools::setMetadata(const WritingMetadata &metadata)
{
    m_metadata = metadata;
    emit metadataChanged();
}

void WritingTools::setError(const std::optional<QString> &error)
{
    m_error = error;
    emit errorChanged();
}

void WritingTools::setSelectedTab(int tab)
{
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void WritingTools::setSessionPaused(bool paused)
{
    m_sessionPaused = paused;
    emit sessionPausedChanged();
}

// Brings bookmarks up to date when the text differs from the one they were saved with. A matching
// digest means the stored locations still hold, and without a digest there is nothing to compare.
void WritingTools::reconcileBookmarks()
{
    if (!m_metadata.contentDigest || WritingStore::digest(m_lastText) == *m_metadata.contentDigest)
        return;
    for (TextBookmark &bookmark : m_metadata.bookmarks) {
        // The first occurrence counts: in "A\nB\n" the anchor "B\n" gives location 2. An empty
        // anchor would match at 0 in any text, so it is treated as lost.
        const qsizetype found = bookmark.anchor.isEmpty() ? -1 : m_lastText.indexOf(bookmark.anchor);
        if (found < 0)
            bookmark.detached = true;
        else
            bookmark.location = found;
    }
    emit metadataChanged();
}

void WritingTools::refresh()
{
    const QString text = m_document.text();
    m_statistics = TextStatistics(text);
    emit statisticsChanged();
    // The word count is kept only if it belongs to m_lastText. Size and shared buffer are compared
    // first, so the full comparison runs only when they can't settle it.
    if (text.size() == m_lastText.size() && (text.constData() == m_lastText.constData() || text == m_lastText))
        m_lastWords = m_statistics.words;
    updateSelectionStatistics(text);
    auto word = m_document.wordOutline();
    // The document's own outline takes precedence; the text is scanned only when it offers none.
    m_outline = word ? std::move(*word) : outlineOf(m_document, text);
    emit outlineChanged();
}

void WritingTools::selectionChanged()
{
    // Every change is reported as it happens, so the last reported text is the current one;
    // it saves building the whole text on every caret move.
    if (m_lastText.size() == m_document.textLength())
        updateSelectionStatistics(m_lastText);
    else
        updateSelectionStatistics(m_document.text());
}

void WritingTools::updateSelectionStatistics(const QString &text)
{
    const std::optional<TextRange> selection = m_document.selectedRange();
    // The range must fit the text passed in, or mid() would count something other than the
    // selection. An end equal to the text size is allowed: location 0 and length 5 fit a text of
    // 5.
    if (selection && selection->length > 0 && selection->location >= 0 && selection->end() <= text.size())
        m_selectionStatistics = TextStatistics(text.mid(selection->location, selection->length));
    else
        m_selectionStatistics.reset();
    emit selectionStatisticsChanged();
}

void WritingTools::persist()
{
    if (!m_writable)
        return;
    // The digest exists only for the bookmarks. It is taken from m_lastText just before saving, so
    // that the next load can tell whether their locations still apply.
    if (m_metadata.bookmarks.isEmpty())
        m_metadata.contentDigest.reset();
    else
        m_metadata.contentDigest = WritingStore::digest(m_lastText);
    emit metadataChanged();
    try {
        m_store.save(m_metadata, m_id);
        // Cleared only after the save succeeded, so after a failure the refresh timer or stop()
        // tries again.
        m_dirty = false;
    } catch (const Error &failure) {
        setError(L("writingSaveError") + QLatin1Char('\n') + failure.description);
        return;
    }
    refreshBoundBookmark();
}

void WritingTools::bindPath(const QUuid &id, const QString &filePath)
{
    m_store.bind(id, filePath);
    // Set after the index was written; if bind() throws, the old value stays.
    m_boundBookmark = FileBookmark::make(filePath);
}

void WritingTools::refreshBoundBookmark()
{
    if (!m_writable || !m_boundPath)
        return;
    // One look at the file; the index is read and written only when the file was replaced.
    const std::optional<QByteArray> bookmark = FileBookmark::make(*m_boundPath);
    // When no bookmark can be made, the index keeps the one it has.
    if (!bookmark || bookmark == m_boundBookmark)
        return;
    try {
        m_store.refreshBookmark(m_id, *m_boundPath);
        // Remembered only once the index holds it, so a failed write is tried again on the next
        // call.
        m_boundBookmark = bookmark;
    } catch (const Error &failure) {
        setError(L("writingSaveError") + QLatin1Char('\n') + failure.description);
    }
}

void WritingTools::documentSaved(const QString &filePath)
{
    if (!m_writable)
        return;
    try {
        if (m_boundPath
            && !WritingStore::samePath(WritingStore::standardizedPath(*m_boundPath),
                                       WritingStore::standardizedPath(filePath))) {
            // Saved under another name: the new file gets a copy, the old one keeps its data.
            const QUuid copy = QUuid::createUuid();
            // The copy is written in full before the index points to it. If a save throws halfway,
            // the new path stays unbound and m_id still names the old data.
            m_store.save(m_metadata, copy);
            for (const DocumentRevision &revision : std::as_const(m_revisions))
                m_store.save(revision, copy);
            bindPath(copy, filePath);
            m_id = copy;
        } else {
            // A first save or a save to the same path keeps the identity, so data gathered under
            // the draft identity stays with the document.
            bindPath(m_id, filePath);
        }
    } catch (const Error &failure) {
        setError(failure.description);
        return;
    }
    // Must come before persist(), which refreshes the bookmark of m_boundPath.
    m_boundPath = filePath;
    persist();
}

void WritingTools::fileWritten(const QString &filePath)
{
    // Writes to any other path are ignored, as the bookmark belongs to the bound file.
    if (m_boundPath
        && WritingStore::samePath(WritingStore::standardizedPath(*m_boundPath), WritingStore::standardizedPath(filePath)))
        refreshBoundBookmark();
}

void WritingTools::stop()
{
    // The last tick comes before persist(), so whatever it changes in the session is still saved.
    tick(m_clock.uptime());
    m_clockTimer.stop();
    m_refreshTimer.stop();
    if (m_dirty || m_metadata.activeSession)
        persist();
    // The file may have been rewritten since it was bound; its next move must still be followed.
    refreshBoundBookmark();
}
