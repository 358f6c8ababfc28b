#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace telvoro::testing {

// How a loopback gate treats each connection.
struct GateBehaviour {
    std::string answer;                 // written as soon as a connection is accepted
    int receiveBuffer = 0;              // SO_RCVBUF of the connections, 0: the system's
    std::size_t readChunk = 64 * 1024;  // bytes taken by one read
    std::chrono::milliseconds pause{0}; // between two reads
    bool resetAfterFirstRead = false;   // then close with an RST
};

// A gate's web server on 127.0.0.1, on a thread of its own so that it never waits for the
// event loop under test. It takes one connection after the other and keeps everything each
// one received until the client closed it.
class LoopbackGate {
public:
    struct Connection {
        std::string received;
        bool closedByClient = false; // an orderly close or a reset from the client's side
    };

    explicit LoopbackGate(GateBehaviour behaviour = GateBehaviour());
    ~LoopbackGate();
    LoopbackGate(const LoopbackGate&) = delete;
    LoopbackGate& operator=(const LoopbackGate&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    // The connections that have ended, in the order accepted.
    [[nodiscard]] std::vector<Connection> connections() const;
    [[nodiscard]] std::size_t ended() const;

private:
    void serve();
    Connection take(int descriptor);

    GateBehaviour m_behaviour;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Connection> m_connections;
    std::thread m_thread;
};

// A port on 127.0.0.1 that refuses connections: bound, so nobody else takes it, but not
// listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};

// The open file descriptors of this process, each as its number and what it refers to. The
// sanitizers' and the resolver's threads open some for a moment, so a count may need a
// second look.
[[nodiscard]] std::vector<std::string> openDescriptors();

} // namespace telvoro::testing
