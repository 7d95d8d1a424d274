/*
 * Searches page by page from a zero-interval timer: begin resets the position and starts it, and
 * step goes on from m_nextPage until the slice is spent. The timer's active state is what marks a
 * find as running.
 */
#include "pdf/PDFSearch.h"

#include <QElapsedTimer>
#include <QPointer>

PDFSearch::PDFSearch(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PDFSearch::step);
}

void PDFSearch::begin(std::shared_ptr<PopplerDocument> document, const QString &text)
{
    cancel();
    m_document = std::move(document);
    m_text = text;
    m_nextPage = 0;
    ++m_started;
    m_timer.start();
}

void PDFSearch::cancel()
{
    m_timer.stop();
    m_document.reset();
}

void PDFSearch::step()
{
    QElapsedTimer clock;
    clock.start();
    QPointer<PDFSearch> self(this);
    // Without a document the count is 0, so the first turn just reports the end.
    const int count = m_document ? m_document->pageCount() : 0;
    while (m_nextPage < count && clock.elapsed() < sliceMs) {
        const QList<PDFMatch> matches = m_document->find(m_nextPage++, m_text);
        for (const PDFMatch &match : matches) {
            emit matchFound(match);
            // A receiver may cancel or delete the find.
            if (!self || !m_timer.isActive())
                return;
        }
    }
    if (m_nextPage >= count) {
        // Stops before the signal, so a receiver sees isRunning() as false and may begin another
        // find.
        cancel();
        emit finished();
    }
}
