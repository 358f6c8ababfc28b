#pragma once

#include "dispatch/Delivery.h"

namespace telvoro {

// What sendmessage needs of the client socket, which the socket on the event loop
// (connection/AsyncClientSocket) implements.
class ClientSocket {
public:
    virtual ~ClientSocket() = default;

    // Closes an established connection that has sent nothing; does nothing in every other
    // state (idle, or a lookup or connection still under way).
    virtual void deactivate() = 0;
    // Starts delivering `delivery` and returns at once; its request goes out whole once the
    // connection stands, and the answer is then awaited.
    virtual void start(Delivery delivery) = 0;
};

} // namespace telvoro
