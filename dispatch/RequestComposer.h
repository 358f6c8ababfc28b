#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/ClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/WindowValues.h"

#include <string>

namespace telvoro {

// The request for one gate: the request line, the Content-type and Referer lines, the
// Content-length line, an empty line, then the form body and CR LF. Nothing is cut, so the
// Content-length always counts the body bytes that follow. Sets coder.Target for an
// encoding that upper-cases to "CP866", "KOI8R" or "ISO8859" and converts the message text
// into it; "CP1251" and "WIN1251" send the text as it is. Raises std::runtime_error("Found
// error in codepage settings") for any other encoding.
[[nodiscard]] std::string composeRequest(const Gateway& gate, const WindowValues& values,
                                         TCyrCoder& coder, const FormEncoder& encoder);

// sendmessage's work. For every gateway record whose name equals values.gateText byte for
// byte, in table order: compose its request, then deactivate the socket, give it the gate's
// host and port, and activate it with that request. A gate text that names no gate does
// nothing. Raises what composition or activation raises; earlier gates of the same name
// have then already been handed to the socket.
void sendmessage(const GatewayTable& gateways, const WindowValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket);

} // namespace telvoro
