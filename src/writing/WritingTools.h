#pragma once

#include "document/WritingToolsLink.h"
#include "platform/Error.h"
#include "document/word/OutlineEntry.h"
#include "writing/TextStatistics.h"
#include "writing/WritingClock.h"
#include "writing/WritingDocument.h"
#include "writing/WritingRecords.h"
#include "writing/WritingStore.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

// The writing tools of one text document: its writing data (bookmarks, sessions, export
// options), revisions, statistics and outline, kept on disk through the writing store. The
// document owns it and drives it through WritingToolsLink; the editor and the side panel call
// the rest. Every published value announces each assignment with its signal. When the data
// can't be loaded the tools turn read-only for good: everything works in memory, nothing is
// written to the writing folder.
class WritingTools : public QObject, public WritingToolsLink {
    Q_OBJECT

public:
    static constexpr int refreshDelayMs = 250;
    static constexpr int clockIntervalMs = 1000;
    static constexpr double creditLimitSeconds = 2;
    static constexpr double idleLimitSeconds = 60;
    static constexpr double periodicSaveSeconds = 15;
    static constexpr int bookmarkTitleCharacters = 55;

    explicit WritingTools(WritingDocument &document, WritingStore &store = WritingStore::shared(),
                          WritingClock &clock = WritingClock::system(), QObject *parent = nullptr);
    ~WritingTools() override;

    // WritingToolsLink
    QUuid id() const override { return m_id; }
    void documentSaved(const QString &filePath) override;
    void stop() override;
    void textChanged(bool typed, const std::optional<QString> &replacement) override;

    // After every successful write of the document's file, autosaves included: an atomic write
    // makes a new file, so the bookmark of its index entry is made again. (Every save of the
    // writing data and the stop also check the bookmark, for a writer that doesn't call this.)
    void fileWritten(const QString &filePath) override;

    void refresh();
    void selectionChanged();
    void persist();

    // Sessions.
    void tick(double now);
    void startSession(qint64 goal, bool timed);
    void pauseSession();
    void finishSession();

    // Structure and revisions.
    static QList<OutlineEntry> outline(const WritingDocument &document);
    // The paragraph holding the location (clamped into the text), its terminator included.
    static QString anchor(const QString &text, qsizetype location);
    void addBookmark(const QString &name);
    void navigate(qsizetype location);
    DocumentRevision capture(const QString &name);
    void addRevision(const QString &name);
    void restore(const DocumentRevision &revision);

    // Published values.
    const WritingMetadata &metadata() const { return m_metadata; }
    void setMetadata(const WritingMetadata &metadata);
    const QList<DocumentRevision> &revisions() const { return m_revisions; }
    const TextStatistics &statistics() const { return m_statistics; }
    const std::optional<TextStatistics> &selectionStatistics() const { return m_selectionStatistics; }
    const QList<OutlineEntry> &outlineEntries() const { return m_outline; }
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &error);
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    bool sessionPaused() const { return m_sessionPaused; }
    bool isWritable() const { return m_writable; }

signals:
    void metadataChanged();
    void revisionsChanged();
    void statisticsChanged();
    void selectionStatisticsChanged();
    void outlineChanged();
    void errorChanged();
    void selectedTabChanged();
    void sessionPausedChanged();

private:
    void reconcileBookmarks();
    void bindPath(const QUuid &id, const QString &filePath);
    void refreshBoundBookmark();
    void startClock();
    void setSessionPaused(bool paused);
    void updateSelectionStatistics(const QString &text);
    void shiftBookmarks(const QString &removedText, qsizetype location, qsizetype insertedLength);
    void countSessionWords(bool typed, const std::optional<QString> &replacement, const QString &removedText,
                           qsizetype location, qsizetype insertedLength);
    static QList<OutlineEntry> outlineOf(const WritingDocument &document, const QString &text);

    WritingDocument &m_document;
    WritingStore &m_store;
    WritingClock &m_clock;
    QUuid m_id;
    std::optional<QString> m_boundPath;
    // The bound file's bookmark as last written to the index.
    std::optional<QByteArray> m_boundBookmark;
    WritingMetadata m_metadata;
    QList<DocumentRevision> m_revisions;
    TextStatistics m_statistics;
    std::optional<TextStatistics> m_selectionStatistics;
    QList<OutlineEntry> m_outline;
    std::optional<QString> m_error;
    int m_selectedTab = 0;
    bool m_sessionPaused = false;

    // The text as of the last change report, kept by applying each reported change to it.
    QString m_lastText;
    // Its word count while a session runs, kept by counting only what each edit touched.
    std::optional<qint64> m_lastWords;
    double m_lastTick = 0;
    double m_lastActivity = 0;
    double m_lastSessionPersist = 0;
    QTimer m_clockTimer;
    QTimer m_refreshTimer;
    bool m_dirty = false;
    bool m_writable = true;
};
