/*
 * Turns termination signals into calls on the event loop through a socket pair: the signal handler
 * writes one byte to one end, and a QSocketNotifier on the other end drains it and calls the
 * handler.
 */
#include "uTermination.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = { -1, -1 };

void writeToPipe(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe just means a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

void CatchTerminationSignals()
{
    // A second call changes nothing; when the pair cannot be made, the signals keep their default
    // action.
    if (g_signalPipe[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        ::sigaction(signal, &action, nullptr);
    }
}

void OnTerminationSignal(QObject* context, std::function<void()> handler)
{
    CatchTerminationSignals();
    if (g_signalPipe[0] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char bytes[16];
        // All pending bytes are read, so several signals in a row lead to one handler call.
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) { }
        handler();
    });
}
