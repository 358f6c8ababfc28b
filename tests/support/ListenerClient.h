#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoro::testing {

// A client of the listener on a thread of its own, so that the event loop under test runs
// meanwhile: connects to 127.0.0.1:`port`, writes `request` (as far as the listener takes
// it), and returns what came back until the listener closed, or "(open)" appended when it
// had not closed within `patience`.
inline std::future<std::string>
exchange(std::uint16_t port, std::string request,
         std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    return std::async(std::launch::async, [port, request = std::move(request), patience] {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string received;
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            ::close(descriptor);
            return std::string("(refused)");
        }
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t wrote =
                ::send(descriptor, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd wait{descriptor, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                received += "(open)";
                break;
            }
            char buffer[4096];
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(descriptor);
        return received;
    });
}

// The status line of an answer, or what came instead.
inline std::string statusLineOf(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

} // namespace telvoro::testing
