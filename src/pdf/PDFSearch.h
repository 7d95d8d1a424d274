#pragma once

#include "pdf/PopplerDocument.h"

#include <QObject>
#include <QTimer>
#include <memory>

// A find over the whole document that runs on the main thread a few pages per event-loop turn,
// reporting each match as it is found and the end once; cancelling stops it at once, and
// destroying it leaves nothing behind.
class PDFSearch : public QObject {
    Q_OBJECT
public:
    // The time one turn may spend before it yields to the event loop.
    static constexpr int sliceMs = 8;

    explicit PDFSearch(QObject *parent = nullptr);

    // Cancels a running find first. Case-insensitive, diacritics significant.
    void begin(std::shared_ptr<PopplerDocument> document, const QString &text);
    void cancel();
    bool isRunning() const { return m_timer.isActive(); }
    // How many finds were started (tests count them).
    int startedCount() const { return m_started; }

signals:
    void matchFound(const PDFMatch &match);
    void finished();

private:
    void step();

    std::shared_ptr<PopplerDocument> m_document;
    QString m_text;
    int m_nextPage = 0;
    int m_started = 0;
    QTimer m_timer;
};
