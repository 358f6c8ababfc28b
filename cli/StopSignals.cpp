#include "cli/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace telvoro::cli {
namespace {

// The pipe's writing end, for the handler; -1 while no StopSignals lives.
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // a full pipe already holds a signal to act on
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // a system call that the signal interrupts goes on
    action.sa_flags = SA_RESTART;
    // a signal ignored from the start (a job started with nohup, or in the background by a
    // shell without job control) stays ignored, as the shell meant it
    for (const auto& [signal, previous] :
         {std::pair{SIGINT, &m_previousInterrupt}, std::pair{SIGTERM, &m_previousTerminate}}) {
        ::sigaction(signal, nullptr, previous);
        if (previous->sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &m_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &m_previousTerminate, nullptr);
    g_writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void StopSignals::readSignals() {
    unsigned char number = 0;
    while (::read(m_pipe[0], &number, 1) == 1) {
        emit received(number);
    }
}

} // namespace telvoro::cli
