/*
 * Plays the far end of TCP connections for tests, on loopback ports that the kernel picks.
 * LoopbackGate runs one thread that accepts a connection, acts out the configured behaviour in
 * take(), and stores the finished Connection under m_mutex, where the test's thread can read it.
 * Waiting for a client goes through ready(), which keeps checking m_stop so that the destructor
 * can join the thread. Two further classes hold ports where connecting is refused or hangs, and
 * openDescriptors() lists what the process has open.
 */
#include "LoopbackGate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace telvoro::testing {
namespace {

// Bounds how long a waiting thread takes to notice that the gate is stopping.
constexpr int pollMilliseconds = 20;

// The port stays 0 in the zeroed address, so the kernel picks a free one; getsockname then
// overwrites the storage with the address in use, and the port is returned in host byte order.
std::uint16_t bindLoopback(int descriptor, bool ipv6 = false) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (ipv6) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        length = sizeof address;
    } else {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof address;
    }
    auto* generic = reinterpret_cast<sockaddr*>(&storage);
    if (::bind(descriptor, generic, length) != 0 ||
        ::getsockname(descriptor, generic, &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind");
    }
    return ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                      : reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

// Waits for `events` on `descriptor`; false when the gate is stopping.
bool ready(int descriptor, const std::atomic<bool>& stop, short events = POLLIN) {
    pollfd watched{descriptor, events, 0};
    while (!stop) {
        // A timeout (0) and an interrupted call (-1) both go round again. A hang-up or socket
        // error also counts as ready, so true does not promise data, only that there is something
        // for the next call to find.
        if (::poll(&watched, 1, pollMilliseconds) > 0) {
            return true;
        }
    }
    return false;
}

// Where the request in `received` ends: after the empty line that ends its header and as
// many bytes of body as its Content-length names. nullopt while the header is incomplete.
std::optional<std::size_t> requestEnd(std::string_view received) {
    const std::size_t header = received.find("\r\n\r\n");
    if (header == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t length = 0;
    constexpr std::string_view name = "content-length:";
    // Starts after the request line; with no header lines that is already header + 2 and the loop
    // is skipped. For "POST / HTTP/1.1", "Content-Length: 5" and body "hello", header is 34 and
    // the request ends at 34 + 4 + 5 = 43.
    for (std::size_t at = received.find("\r\n") + 2; at < header + 2;) {
        const std::size_t end = received.find("\r\n", at);
        std::string line(received.substr(at, end - at));
        // Header names are case-insensitive, so the copy is lowered before it is compared with the
        // lower-case name.
        for (char& c : line) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (line.starts_with(name)) {
            const std::size_t digits = line.find_first_not_of(' ', name.size());
            std::from_chars(line.data() + digits, line.data() + line.size(), length);
        }
        at = end + 2;
    }
    return header + 4 + length;
}

// Lingering with a timeout of zero makes close() drop unsent data and send a reset, so the client
// sees a broken connection instead of an orderly end.
void resetAndClose(int descriptor) {
    const linger abortive{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(descriptor);
}

} // namespace

LoopbackGate::LoopbackGate(GateBehaviour behaviour) : m_behaviour(std::move(behaviour)) {
    m_listener = ::socket(m_behaviour.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_behaviour.receiveBuffer > 0) {
        // set on the listener, since the window is agreed before accept() returns
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_behaviour.receiveBuffer,
                     sizeof m_behaviour.receiveBuffer);
    }
    m_port = bindLoopback(m_listener, m_behaviour.ipv6);
    ::listen(m_listener, SOMAXCONN);
    // Started last, because serve() uses the listener at once. The socket is already listening by
    // then, so a test may connect as soon as the constructor returns.
    m_thread = std::thread([this] { serve(); });
}

// The order matters: the thread polls the listener until it sees m_stop, so the descriptor may be
// closed only after the join. A pause or answer delay under way is slept out first.
LoopbackGate::~LoopbackGate() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

// Returns a copy made under the lock, so the caller's list does not change while the thread adds
// to its own.
std::vector<LoopbackGate::Connection> LoopbackGate::connections() const {
    const std::lock_guard lock(m_mutex);
    return m_connections;
}

// Counts connections that take() has finished with; one still being played is not included.
std::size_t LoopbackGate::ended() const {
    const std::lock_guard lock(m_mutex);
    return m_connections.size();
}

void LoopbackGate::serve() {
    while (ready(m_listener, m_stop)) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        // Runs before the lock is taken, so a slow connection does not block connections() or
        // ended(). Clients that arrive meanwhile wait in the listen queue.
        Connection connection = take(descriptor);
        const std::lock_guard lock(m_mutex);
        m_connections.push_back(std::move(connection));
    }
}

// Takes over the descriptor, and each way out of the function closes it. What was received so far
// is returned even when the client leaves early or the gate stops.
LoopbackGate::Connection LoopbackGate::take(int descriptor) {
    Connection connection;
    // reads until the client closes: what it sent, and whether it closed first
    const auto untilClosed = [&] {
        std::string chunk(m_behaviour.readChunk, '\0');
        while (ready(descriptor, m_stop)) {
            const ssize_t got = ::recv(descriptor, chunk.data(), chunk.size(), 0);
            if (got <= 0) {
                // Zero bytes mean an orderly close and ECONNRESET an abrupt one; both count as the
                // client closing.
                connection.closedByClient = got == 0 || errno == ECONNRESET;
                return;
            }
            connection.received.append(chunk, 0, static_cast<std::size_t>(got));
        }
    };
    if (!m_behaviour.reads) {
        // POLLRDHUP reports the client's close without reading. Its data stays in the receive
        // buffer, so a client that sends enough finds its window shut.
        connection.closedByClient = ready(descriptor, m_stop, POLLRDHUP);
        ::close(descriptor);
        return connection;
    }

    std::string chunk(m_behaviour.readChunk, '\0');
    std::optional<std::size_t> end;
    // The end is unknown until the whole header has arrived; after that, the body's length decides
    // when to stop.
    while (!end || connection.received.size() < *end) {
        if (!ready(descriptor, m_stop)) {
            ::close(descriptor);
            return connection;
        }
        const ssize_t got = ::recv(descriptor, chunk.data(), chunk.size(), 0);
        if (got <= 0) {
            connection.closedByClient = got == 0 || errno == ECONNRESET;
            ::close(descriptor);
            return connection;
        }
        connection.received.append(chunk, 0, static_cast<std::size_t>(got));
        // Checked after the first successful read, whether or not the request is complete.
        if (m_behaviour.resetAfterFirstRead) {
            resetAndClose(descriptor);
            return connection;
        }
        end = requestEnd(connection.received);
        // Sleeps after each read, which together with a small readChunk makes a slow reader.
        std::this_thread::sleep_for(m_behaviour.pause);
    }
    // the CR LF after a body, unless it came with it
    const bool hasBody = *end > connection.received.find("\r\n\r\n") + 4;
    pollfd more{descriptor, POLLIN, 0};
    // Waits up to 50 ms for trailing bytes, and only if none came with the body. Closing a socket
    // with unread data makes Linux send a reset, which could cost the client its answer.
    if (hasBody && connection.received.size() == *end && ::poll(&more, 1, 50) > 0) {
        const ssize_t got = ::recv(descriptor, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got > 0) {
            connection.received.append(chunk, 0, static_cast<std::size_t>(got));
        }
    }
    if (!m_behaviour.answers) {
        untilClosed();
        ::close(descriptor);
        return connection;
    }
    std::this_thread::sleep_for(m_behaviour.answerDelay);
    // a client that has read enough closes, and the rest of a long answer fails to go out
    const std::string& answer = m_behaviour.answer;
    // send() may accept only part of the answer, so the loop goes on from what was sent.
    // MSG_NOSIGNAL turns writing to a closed connection into an error; SIGPIPE would end the test
    // process.
    for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n =
            ::send(descriptor, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    if (m_behaviour.resetAfterAnswer) {
        // Gives the client time to read the answer, since a reset can discard data it has received
        // but not yet read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        resetAndClose(descriptor);
    } else if (m_behaviour.keepsOpen) {
        untilClosed();
        ::close(descriptor);
    } else {
        ::close(descriptor);
    }
    return connection;
}

// Binds without listening: connections to the port are refused, and while the descriptor is open
// the port stays reserved.
RefusingPort::RefusingPort() {
    m_descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_port = bindLoopback(m_descriptor);
}

RefusingPort::~RefusingPort() {
    ::close(m_descriptor);
}

// Nothing ever accepts from this listener, so connections that complete stay queued and keep the
// backlog full for the object's lifetime.
FullBacklogPort::FullBacklogPort() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_port = bindLoopback(m_listener);
    ::listen(m_listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Linux queues one connection more than the backlog; fill until one is left hanging.
    for (int tries = 0; tries < 8; ++tries) {
        // Non-blocking, so connect() returns at once and the poll below shows whether the
        // handshake completes.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        m_queued.push_back(client);
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        pollfd watched{client, POLLOUT, 0};
        // A connected or failed socket becomes ready; silence for 200 ms means the connection
        // hangs, as the next client's will.
        if (::poll(&watched, 1, 200) == 0) {
            return;
        }
    }
    throw std::runtime_error("the backlog never filled");
}

FullBacklogPort::~FullBacklogPort() {
    for (const int client : m_queued) {
        ::close(client);
    }
    ::close(m_listener);
}

// Gives one "number target" string per descriptor, so lists taken before and after an action can
// be compared. The descriptor that the directory iterator holds while reading appears in the list
// too.
std::vector<std::string> openDescriptors() {
    std::vector<std::string> open;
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
