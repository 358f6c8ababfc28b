#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/WindowValues.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace telvoro::cli {

// `send`: runs sendmessage over the gateway table with the event-loop socket, the connect
// handler writing each request whole, and waits until no attempt is pending, each one's
// answer judged, each gate's secret from `secrets`. A relative `cafile` is read from
// `catalogueDirectory`; `timeout`, when
// given, replaces every gate's own. Writes to `out`, for every request delivered,
// "sent N bytes to HOST:PORT: STATUS LINE" (the answer's printable first line) or
// "sent N bytes to HOST:PORT: no answer", HOST:PORT as endpointText writes it, and each
// rejection's or failure's message to `err`, one line each, as they happen. Returns 0 when
// every request was delivered, 1 when composition, activation or an attempt failed or a gate
// rejected its request; requests handed to the socket before a failure of composition or
// activation are still delivered. Creates the process's QCoreApplication from `argc` and
// `argv`.
[[nodiscard]] int sendRequests(const GatewayTable& gateways, const WindowValues& values,
                               const std::string& catalogueDirectory, std::optional<int> timeout,
                               SecretSource& secrets, std::ostream& out, std::ostream& err,
                               int& argc, char** argv);

} // namespace telvoro::cli
