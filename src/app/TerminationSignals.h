#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C in a terminal, `kill`) reach the application as
// a signal of the event loop, so it can leave through its quit path — the last keystrokes written
// to their drafts, documents with files saved — instead of ending like a crash.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
