#include "terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGHUP comes when the terminal or the session goes, SIGQUIT from the terminal's quit key; their
// default actions would leave the spare keycodes bound for the media keys in the X keymap.
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int HandledSignalCount = sizeof HandledSignals / sizeof HandledSignals[0];

// The write end of the self-pipe. A signal handler can reach nothing but globals, and may do
// little more than write(); the event loop picks the byte up on the read end.
volatile sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 0;
    if (::write(signalPipeWriteEnd, &byte, 1) < 0) {
        // The pipe is full: a quit is already on its way.
    }
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Native
{
    int readEnd = -1;
    int writeEnd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[HandledSignalCount] = {};
};

TerminationSignals::TerminationSignals() : native(new Native)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    native->readEnd = ends[0];
    native->writeEnd = ends[1];
    signalPipeWriteEnd = native->writeEnd;

    // The byte is never read back: once asked to end, the program stays on its way out.
    native->notifier.reset(new QSocketNotifier(native->readEnd, QSocketNotifier::Read));
    QObject::connect(native->notifier.get(),
                     SIGNAL(activated(QSocketDescriptor, QSocketNotifier::Type)),
                     QCoreApplication::instance(), SLOT(quit()));

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < HandledSignalCount; ++i) {
        ::sigaction(HandledSignals[i], nullptr, &native->previous[i]);
        // Started under nohup: the terminal going away is meant to leave the program running.
        if (HandledSignals[i] == SIGHUP && native->previous[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(HandledSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (native->readEnd < 0)
        return;
    for (int i = 0; i < HandledSignalCount; ++i)
        ::sigaction(HandledSignals[i], &native->previous[i], nullptr);
    signalPipeWriteEnd = -1;
    native->notifier.reset();
    ::close(native->writeEnd);
    ::close(native->readEnd);
}
