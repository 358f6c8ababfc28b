#pragma once

#include "answer/DeliveryTerms.h"
#include "dispatch/GateTemplate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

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
    // sendmessage never activates with an empty host: it refuses a gate without one.
    virtual void activate(std::string request) = 0;
};

} // namespace telvoro
