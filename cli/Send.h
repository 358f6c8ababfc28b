#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/WindowValues.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace telvoro::cli {

// The exit status of a send: every request delivered; some rejected or not delivered (its
// composition or activation failed among them); none of those, but some not confirmed.
inline constexpr int kAllDelivered = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kSomeNotConfirmed = 3;

// `send`: runs sendmessage over the gateway table with the event-loop socket, the connect
// handler writing each request whole, and waits until no attempt is pending, each one's
// answer judged, each gate's secret from `secrets`. The gates' paths are read in
// `catalogueDirectory`; `timeout`, when given, replaces every gate's own. For each attempt,
// as it ends, writes one line (HOST:PORT as endpointText writes it, N the bytes written):
//   delivered        to `out`: "sent N bytes to HOST:PORT: STATUS LINE" (the message);
//   not confirmed    to `out`: "sent N bytes to HOST:PORT: not confirmed: REASON";
//   rejected, not delivered, and a failure of composition or activation: the message to
//   `err`.
// Returns kSomeFailed when any request was rejected or not delivered, else kSomeNotConfirmed
// when any is not confirmed, else kAllDelivered; requests handed to the socket before a
// failure of composition or activation still go out and count. Creates the process's
// QCoreApplication from `argc` and `argv`.
[[nodiscard]] int sendRequests(const GatewayTable& gateways, const WindowValues& values,
                               const std::string& catalogueDirectory, std::optional<int> timeout,
                               SecretSource& secrets, std::ostream& out, std::ostream& err,
                               int& argc, char** argv);

} // namespace telvoro::cli
