#pragma once

#include "writing/WritingDocument.h"
#include "writing/WritingTools.h"

#include <QObject>

class EditorLink;
class TavelinDocument;

// The writing tools' view of a real text document and of the window it has now. Each change of
// the storage is gathered from the storage's own change reports into one span since the last
// report, so a keystroke costs what it changed, not what the document holds.
class TavelinWritingDocument : public QObject, public WritingDocument {
    Q_OBJECT
public:
    explicit TavelinWritingDocument(TavelinDocument &document);

    QString text() const override;
    qsizetype textLength() const override;
    std::optional<TextChange> lastChange() const override;

    std::optional<QString> filePath() const override;
    std::optional<QString> fileType() const override;
    QByteArray data(const QString &type) const override;
    QUuid recoveryId() const override;
    std::optional<QUuid> writingIdentity() const override;

    std::optional<QList<OutlineEntry>> wordOutline() const override;
    int headerLevel(qsizetype location) const override;

    void validateRevision(const DocumentRevision &revision) const override;
    void restoreRevision(const DocumentRevision &revision) override;

    std::optional<TextRange> selectedRange() const override;
    bool editorIsKeyWindow() const override;
    void navigate(qsizetype location) override;
    void updateSessionIndicator() override;

private:
    void storageChanged(int position, int removed, int added);
    EditorLink *editor() const;

    TavelinDocument &m_document;
    // The changed span since the last report: [m_start, m_end) of the current text replaced
    // m_removed units of the reported one. Unknown after a wholesale replacement.
    mutable bool m_reported = true;
    mutable bool m_known = true;
    mutable qsizetype m_start = 0;
    mutable qsizetype m_end = 0;
    mutable qsizetype m_removed = 0;
    // The storage's length, its final paragraph separator included, as last reported.
    mutable qsizetype m_reportedCount = 0;
};

// Made before the tools, so the view outlives every call they make of it.
struct TavelinWritingDocumentHolder {
    explicit TavelinWritingDocumentHolder(TavelinDocument &document) : view(document) {}
    TavelinWritingDocument view;
};

// The writing tools of one text document, owning the view of the document they work through.
class DocumentWritingTools : private TavelinWritingDocumentHolder, public WritingTools {
public:
    explicit DocumentWritingTools(TavelinDocument &document, WritingStore &store = WritingStore::shared(),
                                  WritingClock &clock = WritingClock::system());

    // The writing tools of a document, made on first use; null when no factory is installed.
    static WritingTools *of(TavelinDocument &document);
    // Gives every text document of the process its writing tools.
    static void install();
};
