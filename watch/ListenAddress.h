#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// Where the report listener binds, or what a gateway is told of it: ADDR:PORT.
struct ListenAddress {
    std::string host; // an IPv4 address, an IPv6 address (without brackets) or a host name
    std::uint16_t port = 0;

    // "127.0.0.1:8126", "[::1]:8126" (endpointText's form).
    [[nodiscard]] std::string text() const;

    friend bool operator==(const ListenAddress&, const ListenAddress&) = default;
};

// Where the listener binds unless told: loopback alone, since a callback of the gateways on
// this machine needs nothing more.
inline constexpr std::uint16_t kDefaultReportPort = 8126;
[[nodiscard]] ListenAddress defaultListenAddress();

// `text` as HOST:PORT, the host an IPv6 address in square brackets, a port from 1 to 65535
// in decimal; nullopt for anything else (no port, an empty host, a port of 0 or above
// 65535, an IPv6 address without its brackets).
[[nodiscard]] std::optional<ListenAddress> parseListenAddress(std::string_view text);

} // namespace telvoro
