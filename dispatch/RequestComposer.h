#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/ClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/WindowValues.h"

#include <string>
#include <string_view>

namespace telvoro {

// The form of one gate: `numberfield` "=" and the encoded phone number, then "&"; `russian`
// and "&" when values.russian is set and `russian` is not empty; `flash` and "&" likewise;
// then `textfield` "=" and the encoded message text. The catalogue's pieces go in as they
// stand; only the phone number and the message text are form-encoded.
//
// The request for one gate, each line ended by CR LF:
// - a gate whose `method` is GET in any letter case puts the form where a browser puts a GET
//   form: `method` " " `path` "?" form " HTTP/1.0" ("&" instead of "?" when `path` already
//   holds a "?", nothing between them when it ends in "?" or "&"); then the Host line when
//   asked for, "Referer: " `referer`, and the empty line. No body.
// - every other method: `method` " " `path` " HTTP/1.0"; the Host line when asked for;
//   "Content-type: " `contenttype`; "Referer: " `referer`; "Content-length: " and the body's
//   length in decimal; the empty line; the form as body, and CR LF.
// The Host line, sent when `hostheader` is on, is "Host: " `host`, with ":" `port` unless
// the port is the scheme's default (80, or 443 with `tls`); an IPv6 address is put in square
// brackets. Nothing is cut, so the Content-length always counts exactly the body bytes that
// follow. A gate without the newer keys thus gets exactly the request of old.
//
// The message text goes through the converter (SetText, then Convert when a code page is
// named, then GetText), so it ends before its first zero byte. The gate's `encoding`, in
// any letter case:
// - "CP866", "KOI8R", "ISO8859": sets coder.Target to that code page and converts;
// - "CP1251" or "WIN1251": the text goes out as Windows-1251, coder.Target untouched;
// - "UTF8" or "UTF-8": the text goes out as UTF-8, coder.Target untouched;
// - anything else: raises std::runtime_error("Found error in codepage settings") before
//   the converter is touched.
// Also raises what Convert() raises ("Found error in codepage settings" when coder.Source
// equals the gate's code page). Before anything else, a `hostheader` or `tls` that is
// neither on nor off raises invalidSwitchMessage().
[[nodiscard]] std::string composeRequest(const Gateway& gate, const WindowValues& values,
                                         TCyrCoder& coder, const FormEncoder& encoder);

// The converter as every send starts from it: Source and Target CP1251, AutoConvert off, so
// that a gate that names no code page of its own meets Source == Target.
[[nodiscard]] TCyrCoder sendConverter();

// What the socket needs of `gate` to deliver its request and judge the answer.
[[nodiscard]] DeliveryTerms deliveryTerms(const Gateway& gate);

// sendmessage's work. For every gateway record in use whose name equals values.gateText
// whole and byte for byte (letter case counts), in table order: composes its request, then
// deactivates the socket, gives it the gate's host, port and delivery terms, and activates
// it with that request, which is the socket's own from then on. Raises
// std::runtime_error("No gate named \"NAME\"") (NAME in UTF-8) before anything is touched
// when no gate bears the name, and likewise what requireWithinMaxParts() raises for a text
// that needs more SMS than one of the gates takes; raises what composition raises, before
// that gate has touched the socket, and what activation raises ("No address specified" for
// an empty host); earlier gates of the same name have then already been handed over.
void sendmessage(const GatewayTable& gateways, const WindowValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket);

// "Gate NAME: KEY=VALUE is neither 0 nor 1", NAME and VALUE in UTF-8: the error of a send
// through a gate whose switch `key` holds `value`, which is neither on nor off.
[[nodiscard]] std::string invalidSwitchMessage(const Gateway& gate, std::string_view key,
                                               const Switch& value);

// The text of the error for a gate text that names no gate.
[[nodiscard]] std::string noGateMessage(std::string_view gateText);

} // namespace telvoro
