/*
 * Keeps one process-wide clock and reports its reading once. watch() installs an event filter on
 * the application only if the environment variable is not empty; the filter waits for a paint in a
 * window of one of the controller's documents, prints the time and deletes itself.
 */
#include "app/StartupTiming.h"

#include "platform/Document.h"
#include "platform/DocumentController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
QElapsedTimer &startClock()
{
    static QElapsedTimer timer;
    return timer;
}
}

void StartupTiming::begin()
{
    startClock().start();
}

qint64 StartupTiming::elapsedMs()
{
    // 0 if begin() has not run.
    return startClock().isValid() ? startClock().elapsed() : 0;
}

void StartupTiming::watch(DocumentController &controller)
{
    if (qEnvironmentVariableIsEmpty("TAVELIN_MEASURE_STARTUP") || !QCoreApplication::instance())
        return;
    auto *timing = new StartupTiming(controller);
    timing->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(timing);
}

StartupTiming::StartupTiming(DocumentController &controller) : m_controller(controller) {}

bool StartupTiming::eventFilter(QObject *watched, QEvent *event)
{
    // The type check also makes the cast below valid, since QWindow objects receive paint events
    // too.
    if (m_reported || event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    for (const Document *document : m_controller.documents())
        if (document->window() == window) {
            // Set before the timer fires, so further paints in between start no second report.
            m_reported = true;
            // Reported once this paint has reached the screen's buffer.
            QTimer::singleShot(0, this, [this] {
                std::printf("startup-ms: %lld\n", static_cast<long long>(elapsedMs()));
                std::fflush(stdout);
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            });
            break;
        }
    return false;
}
