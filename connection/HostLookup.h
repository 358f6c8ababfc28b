#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

class QObject;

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
// thread, so it may block.
using HostResolver = std::function<LookupResult(const std::string& host, std::uint16_t port)>;

// The system's resolver (getaddrinfo), for IPv4 and IPv6 stream addresses. Returns its
// error code and gai_strerror text when the name cannot be resolved; never raises.
[[nodiscard]] LookupResult resolveHost(const std::string& host, std::uint16_t port);

// One lookup under way. The resolver runs on a thread of its own that is never joined, so
// a lookup that hangs (glibc gives up on a silent name server only after 10 s) delays
// neither the event loop nor the process's exit.
class HostLookup {
public:
    using Done = std::function<void(LookupResult)>;

    // Starts `resolver` on a detached worker and returns at once; `done` later receives the
    // result on `receiver`'s thread, from its event loop. Raises std::system_error when no
    // thread can be started.
    HostLookup(const HostResolver& resolver, std::string host, std::uint16_t port,
               QObject& receiver, Done done);
    // Drops the result: `done` is not called once the lookup is destroyed, whenever the
    // worker finishes. Must run no later than `receiver`'s destruction.
    ~HostLookup();

    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

private:
    // Shared with the worker, which outlives the lookup when the resolver hangs.
    struct Channel;
    std::shared_ptr<Channel> m_channel;
};

} // namespace telvoro
