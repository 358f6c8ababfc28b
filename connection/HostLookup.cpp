/*
 * Both lookups make the same getaddrinfo call and differ only in one flag; the resolver's list is
 * copied into the result and freed before returning.
 */
#include "connection/HostLookup.h"

#include <cstring>
#include <netdb.h>

namespace telvoro {

namespace {

LookupResult lookUp(const std::string& host, std::uint16_t port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    // No AI_ADDRCONFIG: it drops 127.0.0.1 on a machine whose only IPv4 address is loopback.
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    LookupResult result;
    result.error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (result.error != 0) {
        result.errorText = ::gai_strerror(result.error);
        return result;
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        GateAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return result;
}

} // namespace

LookupResult resolveHost(const std::string& host, std::uint16_t port) {
    return lookUp(host, port, 0);
}

std::optional<LookupResult> numericHost(const std::string& host, std::uint16_t port) {
    LookupResult result = lookUp(host, port, AI_NUMERICHOST);
    // Under AI_NUMERICHOST this code means the host is not written as an address, so "localhost"
    // gives nullopt; other errors stay in the result for the caller to see.
    if (result.error == EAI_NONAME) {
        return std::nullopt;
    }
    return result;
}

} // namespace telvoro
