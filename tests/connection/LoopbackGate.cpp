/*
 * Plays the server side of a client test: a thread accepts connections one at a time, reads each
 * to its end and stores the result for the test to inspect. The constructor binds and listens
 * before it starts that thread, so a client may connect as soon as the object exists. A mutex
 * guards the stored results, and an atomic flag, polled in both the accept and the read wait, ends
 * the thread. A bound port that refuses clients and a listing of open descriptors share the file.
 */
#include "LoopbackGate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace telvoro::testing {
namespace {

constexpr int pollMilliseconds = 20;

// The port stays zero in `address`, so the kernel picks a free one; getsockname() then reads it
// back for the caller.
std::uint16_t bindLoopback(int descriptor) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t length = sizeof address;
    if (::bind(descriptor, generic, length) != 0 ||
        ::getsockname(descriptor, generic, &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind");
    }
    return ntohs(address.sin_port);
}

// Waits for `descriptor` to become readable; false when the gate is stopping.
bool readable(int descriptor, const std::atomic<bool>& stop) {
    pollfd watched{descriptor, POLLIN, 0};
    while (!stop) {
        // The short timeout bounds how long a stop request goes unnoticed. A hang-up also makes
        // poll() return 1, so the following recv() gets to see the close.
        if (::poll(&watched, 1, pollMilliseconds) > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

LoopbackGate::LoopbackGate(GateBehaviour behaviour) : m_behaviour(std::move(behaviour)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_behaviour.receiveBuffer > 0) {
        // set on the listener, since the window is agreed before accept() returns
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_behaviour.receiveBuffer,
                     sizeof m_behaviour.receiveBuffer);
    }
    m_port = bindLoopback(m_listener);
    ::listen(m_listener, SOMAXCONN);
    m_thread = std::thread([this] { serve(); });
}

LoopbackGate::~LoopbackGate() {
    m_stop = true;
    // The thread polls and accepts on the listener, so it must have finished before the descriptor
    // is closed.
    m_thread.join();
    ::close(m_listener);
}

std::vector<LoopbackGate::Connection> LoopbackGate::connections() const {
    const std::lock_guard lock(m_mutex);
    return m_connections;
}

std::size_t LoopbackGate::ended() const {
    const std::lock_guard lock(m_mutex);
    return m_connections.size();
}

void LoopbackGate::serve() {
    while (readable(m_listener, m_stop)) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        Connection connection = take(descriptor);
        // Locked only after take() returns, so connections() and ended() never wait for a client
        // that is still connected.
        const std::lock_guard lock(m_mutex);
        m_connections.push_back(std::move(connection));
    }
}

LoopbackGate::Connection LoopbackGate::take(int descriptor) {
    Connection connection;
    if (!m_behaviour.answer.empty()) {
        ::send(descriptor, m_behaviour.answer.data(), m_behaviour.answer.size(), MSG_NOSIGNAL);
    }
    std::string chunk(m_behaviour.readChunk, '\0');
    while (readable(descriptor, m_stop)) {
        const ssize_t got = ::recv(descriptor, chunk.data(), chunk.size(), 0);
        if (got <= 0) {
            // Stays false when the gate itself ends the connection, by stopping or by its reset.
            connection.closedByClient = got == 0 || errno == ECONNRESET;
            break;
        }
        connection.received.append(chunk, 0, static_cast<std::size_t>(got));
        if (m_behaviour.resetAfterFirstRead) {
            // Lingering for zero seconds makes close() send an RST instead of an orderly FIN.
            const linger abortive{1, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            break;
        }
        std::this_thread::sleep_for(m_behaviour.pause);
    }
    ::close(descriptor);
    return connection;
}

RefusingPort::RefusingPort() {
    m_descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_port = bindLoopback(m_descriptor);
}

RefusingPort::~RefusingPort() {
    ::close(m_descriptor);
}

std::vector<std::string> openDescriptors() {
    std::vector<std::string> open;
    // The iterator's own descriptor is listed too, in each call alike, so comparing two counts
    // still works.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // one that another thread closed while the list was read is not counted
        std::error_code closed;
        const auto target = std::filesystem::read_symlink(entry.path(), closed);
        if (!closed) {
            open.push_back(entry.path().filename().string() + " " + target.string());
        }
    }
    return open;
}

} // namespace telvoro::testing
