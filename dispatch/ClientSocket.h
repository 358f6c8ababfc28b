#pragma once

#include "dispatch/GateTemplate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// What a gate asks of the delivery of its request beyond its host and port, taken from its
// record as it stands.
struct DeliveryTerms {
    std::string gateName;    // Windows-1251, as the gate is named; the outcome's messages name it
    bool tls = false;        // the connection is TLS, the chain and the host name verified
    std::string caFile;      // PEM authorities trusted besides the system's; a relative path
                             // is relative to the catalogue directory; empty: none
    int timeoutSeconds = 30; // bounds each phase: connecting, each wait to write, the answer
    std::string replyString; // bytes a delivered answer holds; empty: a status below 400
};

// What request composition needs of the client socket. The socket on the event loop
// implements it; tests use a recording stand-in.
class ClientSocket {
public:
    virtual ~ClientSocket() = default;

    // Closes an established connection; does nothing in every other state (idle, or a lookup
    // or connection still under way).
    virtual void deactivate() = 0;
    // The host name or dotted address, the TCP port and the terms, for the next activation.
    virtual void setHost(std::string_view host) = 0;
    virtual void setPort(std::uint16_t port) = 0;
    virtual void setDelivery(const DeliveryTerms& terms) = 0;
    // Which bytes of the request that the next activation takes came from a secret, ranges
    // in order: a socket that shows requests masks them; one that delivers them, as it
    // does by default, has no use for them.
    virtual void setSecretBytes(std::vector<ByteRange> ranges) { (void)ranges; }
    // Starts delivering `request` to the host and port set last and returns at once; the
    // request goes out whole once the connection stands, and the answer is then awaited.
    // Raises std::runtime_error("No address specified") when the host is empty, before any
    // network activity.
    virtual void activate(std::string request) = 0;
};

} // namespace telvoro
