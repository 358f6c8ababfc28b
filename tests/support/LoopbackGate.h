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

// What a gate of today answers to a request it took.
inline const std::string kOkAnswer = "HTTP/1.0 200 OK\r\nContent-length: 2\r\n\r\nOK";

// How a loopback gate treats each connection. By default as a web server of today: it reads
// the request (its header up to the empty line, then as many bytes of body as its
// Content-length says, and the CR LF that an HTTP/1.0 client sends after them), answers
// kOkAnswer and closes.
struct GateBehaviour {
    bool reads = true;   // false: accepts, then neither reads nor answers until the client closes
    bool answers = true; // false: reads, then waits for the client to close
    std::string answer = kOkAnswer;           // written once the request is in
    std::chrono::milliseconds answerDelay{0}; // between the request and the answer
    bool resetAfterAnswer = false;      // ends with an RST, a moment after the answer went out
    bool keepsOpen = false;             // after the answer, waits for the client to close
    bool resetAfterFirstRead = false;   // an RST right after its first read, the request unread
    int receiveBuffer = 0;              // SO_RCVBUF of the connections, 0: the system's
    std::size_t readChunk = 64 * 1024;  // bytes taken by one read
    std::chrono::milliseconds pause{0}; // between two reads
    bool ipv6 = false;                  // on ::1 instead of 127.0.0.1
};

// A gate's web server on loopback, on a thread of its own so that it never waits for the
// event loop under test. It takes one connection after the other and keeps what each one
// sent.
class LoopbackGate {
public:
    struct Connection {
        std::string received;
        bool closedByClient = false; // the client closed (or reset) before the gate did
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

// A port on 127.0.0.1 that never accepts: it listens with a backlog of 0 whose queue is full
// of connections of its own, so the system leaves every further SYN unanswered.
class FullBacklogPort {
public:
    FullBacklogPort();
    ~FullBacklogPort();
    FullBacklogPort(const FullBacklogPort&) = delete;
    FullBacklogPort& operator=(const FullBacklogPort&) = delete;
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    int m_listener = -1;
    std::vector<int> m_queued;
    std::uint16_t m_port = 0;
};

// The open file descriptors of this process, each as its number and what it refers to. The
// sanitizers' and the resolver's threads open some for a moment, so a count may need a
// second look.
[[nodiscard]] std::vector<std::string> openDescriptors();

} // namespace telvoro::testing
