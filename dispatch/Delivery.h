#pragma once

#include "answer/DeliveryTerms.h"
#include "dispatch/GateTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace telvoro {

// What to deliver through one gate, as composition returns it: where to, over what, and the
// request's bytes. A plain value: the window starts it, the command line prints it, the batch
// keeps it for a second try.
struct Delivery {
    std::string host; // the gate's name or address as its record holds it; never empty
    std::uint16_t port = 0;
    DeliveryTerms terms; // the gate's, with the request's secret forms and path
    std::string bytes;   // the request, written whole once the connection stands
    // Which of `bytes` came from a secret, in order: what a caller that shows the request
    // masks (maskedBytes). The socket has no use for them.
    std::vector<ByteRange> secretBytes;
};

} // namespace telvoro
