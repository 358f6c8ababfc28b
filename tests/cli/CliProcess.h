#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace telvoro::testing {

struct CliResult {
    int status = -1; // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs the built telvoro-cli with `args`, `input` on its standard input, and waits for it.
[[nodiscard]] CliResult runCli(const std::vector<std::string>& args, std::string_view input = {});

// A gate's web server on 127.0.0.1: accepts connections one after another and keeps what
// each sent until it closed, answering nothing.
class LoopbackServer {
public:
    LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    // Waits until `count` connections have ended and returns what each sent, in order.
    [[nodiscard]] std::vector<std::string> received(std::size_t count);

private:
    void serve();

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_received; // guarded by m_mutex
    std::thread m_thread;
};

// A loopback port that refuses connections: bound, never listening, for as long as it lives.
class RefusingPort {
public:
    RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    ~RefusingPort();

    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};

} // namespace telvoro::testing
