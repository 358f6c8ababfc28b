#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace telvoro::cli {

// SIGINT and SIGTERM while it lives, told from the event loop: the handler only writes the
// signal's number into a pipe that a notifier watches, as a handler may do nothing more.
// The handlers before it come back when it goes. One at a time in a process.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    // Raises std::system_error when no pipe can be made.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    // Each signal as it came: SIGINT or SIGTERM.
    void received(int signal);

private:
    void readSignals();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousInterrupt {};
    struct sigaction m_previousTerminate {};
};

} // namespace telvoro::cli
