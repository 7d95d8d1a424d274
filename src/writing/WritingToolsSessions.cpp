// Edit tracking and writing sessions of the writing tools.
#include "writing/WritingTools.h"

#include "writing/TextEdits.h"

#include <algorithm>

// Turns each edit into one replacement, removed text at a location plus an inserted length, and
// brings m_lastText up to date before shiftBookmarks and countSessionWords run, because both read
// the new text from it.
void WritingTools::textChanged(bool typed, const std::optional<QString> &replacement)
{
    const qsizetype newLength = m_document.textLength();
    const std::optional<TextChange> change = m_document.lastChange();
    const bool tracksWords = m_metadata.activeSession.has_value();
    // The word baseline has to come from the text before the edit, so it is counted before
    // m_lastText changes. Later edits carry it forward incrementally. Without a session it is
    // reset below, so the next session counts afresh.
    if (tracksWords && !m_lastWords)
        m_lastWords = TextStatistics::countWords(m_lastText);

    // The edit as a replacement of `removedText` at `location` by `insertedLength` units.
    QString removedText;
    qsizetype location = 0;
    qsizetype insertedLength = 0;
    // The reported change is used only if it lies inside the old text and the lengths add up: 10
    // old units, 2 removed and 3 inserted must give 11.
    const bool known = change && change->location >= 0 && change->removed >= 0
                       && change->location + change->removed <= m_lastText.size()
                       && m_lastText.size() - change->removed + change->inserted.size() == newLength;
    if (known) {
        location = change->location;
        insertedLength = change->inserted.size();
        removedText = m_lastText.mid(location, change->removed);
        m_lastText.replace(location, change->removed, change->inserted);
    } else {
        const QString now = m_document.text();
        // Without a usable report the edit is whatever lies between the common start and end of
        // both texts. From "abcd" to "abXd", a prefix of 2 and a suffix of 1 leave "c" removed at
        // 2 and one unit inserted.
        const TextEdits::Ends ends = TextEdits::commonEnds(now, 0, m_lastText, now.size());
        location = ends.prefix;
        removedText = m_lastText.mid(location, m_lastText.size() - ends.suffix - location);
        insertedLength = now.size() - ends.suffix - location;
        m_lastText = now;
    }

    if (!m_metadata.bookmarks.isEmpty())
        shiftBookmarks(removedText, location, insertedLength);
    if (tracksWords)
        countSessionWords(typed, replacement, removedText, location, insertedLength);
    else
        m_lastWords.reset();

    m_dirty = m_dirty || !m_metadata.bookmarks.isEmpty() || m_metadata.activeSession;
    m_refreshTimer.start();
}

void WritingTools::shiftBookmarks(const QString &removedText, qsizetype location, qsizetype insertedLength)
{
    const QString &text = m_lastText;
    const qsizetype newLength = text.size();
    // m_lastText already holds the new text, so the old length is worked back: 12 units now, 3
    // inserted and 1 removed means 10 before.
    const qsizetype oldLength = newLength - insertedLength + removedText.size();
    // Units that the removed and inserted text share at their ends did not really change. Leaving
    // them out keeps bookmarks there on their characters.
    const TextEdits::Ends ends = TextEdits::commonEnds(text, location, removedText, insertedLength);
    const qsizetype oldEnd = oldLength - ends.suffix;
    const qsizetype delta = newLength - oldLength;
    for (TextBookmark &bookmark : m_metadata.bookmarks) {
        if (bookmark.detached)
            continue;
        // With an old length of 10, a prefix of 4 and a suffix of 3, oldEnd is 7. If the text
        // grows by 2, a bookmark at 8 moves to 10, one at 5 falls back to 4, and one at 2 stays.
        if (bookmark.location >= oldEnd)
            bookmark.location = std::clamp<qint64>(bookmark.location + delta, 0, newLength);
        else if (bookmark.location >= ends.prefix)
            bookmark.location = ends.prefix;
        // Refreshed even for a bookmark that did not move, since the edit may have changed the
        // words of its paragraph.
        bookmark.anchor = anchor(text, bookmark.location);
        bookmark.detached = false;
    }
    emit metadataChanged();
}

void WritingTools::countSessionWords(bool typed, const std::optional<QString> &replacement, const QString &removedText,
                                     qsizetype location, qsizetype insertedLength)
{
    // Needs both m_lastWords and an active session; textChanged makes sure of them before calling.
    const qint64 oldWords = *m_lastWords;
    const qint64 newWords = oldWords + TextEdits::wordCountChange(m_lastText, location, removedText, insertedLength);
    m_lastWords = newWords;
    WritingSession session = *m_metadata.activeSession;
    // Typed deletions count against typed words, but not below zero: 2 typed words less 3 deleted
    // give 0. Typing during a pause is not credited here, though it still moves wordDelta.
    if (typed && !m_sessionPaused)
        session.typedWords = std::max<qint64>(0, session.typedWords + newWords - oldWords);
    // The whole replacement counts as pasted, with nothing taken off for what it replaced.
    if (!typed && replacement)
        session.pastedWords += TextStatistics::countWords(*replacement);
    // Measured from the start of the session, so it turns negative when more words were cut than
    // written.
    session.wordDelta = newWords - session.initialWords;
    m_metadata.activeSession = session;
    if (typed)
        m_lastActivity = m_clock.uptime();
    emit metadataChanged();
}

void WritingTools::startClock()
{
    m_clockTimer.start();
}

void WritingTools::tick(double now)
{
    if (!m_metadata.activeSession) {
        m_lastTick = now;
        return;
    }
    WritingSession session = *m_metadata.activeSession;
    // Only the interval that just ended, only while the writer is at it, and never a long gap.
    if (!m_sessionPaused && m_document.editorIsKeyWindow() && now - m_lastActivity < idleLimitSeconds)
        session.elapsed += std::clamp(now - m_lastTick, 0.0, creditLimitSeconds);
    // Set but never cleared here, so deleting words after reaching the goal does not take it back.
    if (session.progress() >= 1)
        session.reached = true;
    m_metadata.activeSession = session;
    m_dirty = true;
    emit metadataChanged();
    // Changes stay marked dirty between saves, and the store is written only once per period
    // instead of on each tick.
    if (now - m_lastSessionPersist >= periodicSaveSeconds) {
        persist();
        m_lastSessionPersist = now;
    }
    m_document.updateSessionIndicator();
    // Moves on even when the interval earned nothing, so idle or paused time cannot be credited by
    // a later tick.
    m_lastTick = now;
}

void WritingTools::startSession(qint64 goal, bool timed)
{
    if (m_metadata.activeSession)
        return;
    // The statistics must match the current text, because their word count becomes the starting
    // point for wordDelta.
    refresh();
    WritingSession session;
    session.started = m_clock.now();
    session.initialWords = m_statistics.words;
    session.goal = std::max<qint64>(goal, 1);
    session.timed = timed;
    m_metadata.activeSession = session;
    emit metadataChanged();
    setSessionPaused(false);
    // The first tick then measures from this moment, and the writer counts as active until the
    // idle limit passes.
    m_lastActivity = m_lastTick = m_clock.uptime();
    persist();
    startClock();
}

void WritingTools::pauseSession()
{
    const double now = m_clock.uptime();
    // Ticks under the old pause state before switching: pausing still credits the last stretch,
    // resuming credits none of the break.
    tick(now);
    setSessionPaused(!m_sessionPaused);
    m_lastTick = m_lastActivity = now;
    persist();
}

void WritingTools::finishSession()
{
    // Credits the time since the last tick and may still mark the goal as reached, so it has to
    // come before the session is copied.
    tick(m_clock.uptime());
    if (!m_metadata.activeSession)
        return;
    WritingSession session = *m_metadata.activeSession;
    session.finished = m_clock.now();
    m_metadata.sessions.prepend(session);
    m_metadata.activeSession.reset();
    emit metadataChanged();
    m_clockTimer.stop();
    setSessionPaused(false);
    persist();
}
