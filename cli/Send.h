#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/WindowValues.h"

#include <iosfwd>

namespace telvoro::cli {

// `send`: runs sendmessage over the gateway table with the event-loop socket, the connect
// handler writing each request whole, and waits until no attempt is pending. Writes
// "sent N bytes to HOST:PORT" (HOST in UTF-8) to `out` for every request delivered and each
// failure's message to `err`, one line each, as they happen. Returns 0 when every request
// went out, 1 when composition, activation or an attempt failed; requests handed to the
// socket before a failure of composition or activation are still delivered. Creates the
// process's QCoreApplication from `argc` and `argv`.
[[nodiscard]] int sendRequests(const GatewayTable& gateways, const WindowValues& values,
                               std::ostream& out, std::ostream& err, int& argc, char** argv);

} // namespace telvoro::cli
