#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/ClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/WindowValues.h"

#include <string>

namespace telvoro {

// The request for one gate, in this order: `method` " " `path` " HTTP/1.0", then
// "Content-type: application/octet-stream", then "Referer: " `referer`, then
// "Content-length: " and the body's length in decimal, then an empty line, then the body,
// each line ended by CR LF and the body by CR LF too. No other header line is written.
//
// The body is `numberfield` "=" and the encoded phone number, then "&"; `russian` and "&"
// when values.russian is set and `russian` is not empty; `flash` and "&" likewise; then
// `textfield` "=" and the encoded message text. The catalogue's pieces go in as they stand;
// only the phone number and the message text are form-encoded. Nothing is cut, so the
// Content-length always counts exactly the body bytes that follow.
//
// The message text goes through the converter (SetText, then Convert when a code page is
// named, then GetText), so it ends before its first zero byte. The gate's `encoding`,
// upper-cased:
// - "CP866", "KOI8R", "ISO8859": sets coder.Target to that code page and converts;
// - "CP1251" or "WIN1251": the text goes out as Windows-1251, coder.Target untouched;
// - anything else: raises std::runtime_error("Found error in codepage settings") before
//   the converter is touched.
// Also raises what Convert() raises ("Found error in codepage settings" when coder.Source
// equals the gate's code page).
[[nodiscard]] std::string composeRequest(const Gateway& gate, const WindowValues& values,
                                         TCyrCoder& coder, const FormEncoder& encoder);

// sendmessage's work. For every gateway record in use whose name equals values.gateText
// whole and byte for byte (letter case counts), in table order: composes its request, then
// deactivates the socket, gives it the gate's host and port, and activates it with that
// request, which is the socket's own from then on. A gate text that names no gate does
// nothing. Raises what composition raises, before that gate has touched the socket, and what
// activation raises ("No address specified" for an empty host); earlier gates of the same
// name have then already been handed over.
void sendmessage(const GatewayTable& gateways, const WindowValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket);

} // namespace telvoro
