/*
 * Carries signals into the event loop through a socket pair: the handler writes a byte to one end,
 * and a notifier on the other calls drain(), which emits terminationRequested. The pair is global,
 * so only one instance may exist at a time.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only what is safe in a signal handler: one byte into the pipe.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Without the pair no handler is installed and the signals keep their former effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go first, so none writes to a closed descriptor.
    for (int signal : handledSignals)
        ::signal(signal, SIG_DFL);
    for (int &end : pipeEnds)
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
}

void TerminationSignals::drain()
{
    // Signals that came close together are read at once and emit once.
    char bytes[16];
    [[maybe_unused]] const ssize_t read = ::read(pipeEnds[0], bytes, sizeof bytes);
    emit terminationRequested();
}
