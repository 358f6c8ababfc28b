#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace telvoro {

// One address that a host name stands for, with the port already in it.
struct GateAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// What a lookup found: the addresses in the resolver's order, or, when `error` is not 0,
// the resolver's own code and text (getaddrinfo's, e.g. -2 "Name or service not known").
struct LookupResult {
    std::vector<GateAddress> addresses;
    int error = 0;
    std::string errorText;
};

// Turns a host name or a dotted address and a port into TCP addresses. Runs on a worker
// thread (a BackgroundCall), so it may block.
using HostResolver = std::function<LookupResult(const std::string& host, std::uint16_t port)>;

// The system's resolver (getaddrinfo), for IPv4 and IPv6 stream addresses. Returns its
// error code and gai_strerror text when the name cannot be resolved; never raises.
[[nodiscard]] LookupResult resolveHost(const std::string& host, std::uint16_t port);

// resolveHost() for an address written as digits (127.0.0.1, ::1), which asks nothing of
// the system and cannot block; nullopt for a host name, which needs the resolver.
[[nodiscard]] std::optional<LookupResult> numericHost(const std::string& host, std::uint16_t port);

} // namespace telvoro
