#include "CliProcess.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace telvoro::testing {
namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        check(::pipe2(ends, O_CLOEXEC) == 0, "pipe2");
        read = ends[0];
        write = ends[1];
    }
};

// Feeds `input` and drains both outputs at once, so neither side blocks on a full pipe.
void exchange(int in, std::string_view input, int out, int err, CliResult& result) {
    std::size_t written = 0;
    if (input.empty()) {
        ::close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        std::array<pollfd, 3> watched{{{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}}};
        check(::poll(watched.data(), watched.size(), -1) >= 0 || errno == EINTR, "poll");
        if (in >= 0 && watched[0].revents != 0) {
            const ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n < 0 || written == input.size()) {
                ::close(in);
                in = -1;
            }
        }
        for (auto [index, target, text] :
             {std::tuple{1, &out, &result.out}, std::tuple{2, &err, &result.err}}) {
            if (*target >= 0 && watched[index].revents != 0) {
                std::array<char, 65536> buffer;
                const ssize_t n = ::read(*target, buffer.data(), buffer.size());
                if (n > 0) {
                    text->append(buffer.data(), static_cast<std::size_t>(n));
                } else {
                    ::close(*target);
                    *target = -1;
                }
            }
        }
    }
    if (in >= 0) {
        ::close(in);
    }
}

} // namespace

CliResult runCli(const std::vector<std::string>& args, std::string_view input) {
    ::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    std::vector<std::string> words{TELVORO_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, TELVORO_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    if (spawned != 0) {
        throw std::system_error(spawned, std::generic_category(), "posix_spawn");
    }

    CliResult result;
    exchange(in.write, input, out.read, err.read, result);
    int status = 0;
    check(::waitpid(pid, &status, 0) == pid, "waitpid");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

int loopbackSocket(std::uint16_t& port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(descriptor >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    socklen_t length = sizeof address;
    check(::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "getsockname");
    port = ntohs(address.sin_port);
    return descriptor;
}

} // namespace

LoopbackServer::LoopbackServer() {
    m_listener = loopbackSocket(m_port);
    check(::listen(m_listener, SOMAXCONN) == 0, "listen");
    check(::pipe2(m_wake, O_CLOEXEC) == 0, "pipe2");
    m_thread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void LoopbackServer::serve() {
    for (;;) {
        std::array<pollfd, 2> watched{{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0 || watched[1].revents != 0) {
            return;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        std::string bytes;
        std::array<char, 65536> buffer;
        ssize_t n = 0;
        while ((n = ::read(connection, buffer.data(), buffer.size())) > 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        }
        ::close(connection);
        const std::lock_guard lock(m_mutex);
        m_received.push_back(std::move(bytes));
        m_changed.notify_all();
    }
}

std::vector<std::string> LoopbackServer::received(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_received.size() >= count; });
    return m_received;
}

RefusingPort::RefusingPort() {
    m_descriptor = loopbackSocket(m_port);
}

RefusingPort::~RefusingPort() {
    ::close(m_descriptor);
}

} // namespace telvoro::testing
