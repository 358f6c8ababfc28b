#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/ClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/GateTemplate.h"
#include "dispatch/MessageValues.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The form of one gate: `numberfield` "=" and the encoded number (gateNumber()), then "&";
// `russian` and "&" when values.russian is set and `russian` is not empty; `flash` and "&"
// likewise; then `textfield` "=" and the encoded message text. The catalogue's pieces go in as they
// stand; only the phone number and the message text are form-encoded.
//
// The request for one gate, each line ended by CR LF:
// - a gate whose `method` is GET in any letter case puts the form where a browser puts a GET
//   form: `method` " " `path` "?" form " HTTP/1.0" ("&" instead of "?" when `path` already
//   holds a "?", nothing between them when it ends in "?" or "&"); then the Host line when
//   asked for, "Referer: " `referer`, the header lines, and the empty line. No body. A
//   `path` that holds {number} or {text} is the whole request target: no form is added.
// - every other method: `method` " " `path` " HTTP/1.0"; the Host line when asked for;
//   "Content-type: " `contenttype`; "Referer: " `referer`; the header lines;
//   "Content-length: " and the body's length in decimal; the empty line; the body. Without a
//   `body` the body is the form and CR LF follows it; with one, the expanded `body` as it
//   stands.
// The Host line, sent when `hostheader` is on, is "Host: " `host`, with ":" `port` unless
// the port is the scheme's default (80, or 443 with `tls`); the host as bracketedHost writes
// it. The header lines are header_1 to header_`headerscount`, expanded. Nothing is
// cut, so the Content-length always counts exactly the body bytes that follow. A gate
// without the newer keys thus gets exactly the request of old.
//
// Templates (expandTemplate): `path` with form escaping; `body` as `bodyformat` says (form,
// json or xml, in any letter case; empty as form); the header lines with none. {number} is
// the number as gateNumber() writes it for the gate (as typed unless its numberformat or
// numbercheck says otherwise), {text} the message in the gate's code page, {user} the
// catalogue's `user`; {secret} the gate's secret from `secrets`, asked for only when a
// template in use needs it (needsSecret), and {basic} the base64 of `user` ":" secret.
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
// equals the gate's code page). Before anything else, a `hostheader`, `tls` or `numbercheck`
// that is neither on nor off raises invalidSwitchMessage(); then, before the converter is
// touched, "Gate X: bodyformat=V is none of form, json, xml", "Gate X: bodyformat=json needs
// encoding=UTF8" for json with any other encoding, "Gate X: body with method=GET: a GET
// sends no body", and what gateNumber() raises for the number. After the conversion it raises what
// `secrets` raises, "Gate X: header_N is not a header line" for a header line that is none once
// expanded (isHeaderLine), and "Gate X: " and the TemplateError for a value that xml refuses. X is
// the gate's name in UTF-8.
struct GateRequest {
    std::string bytes;
    std::vector<ByteRange> secretBytes; // what came from {secret} and {basic}, in order
    // Every form in which the secret may have gone out, for the report of the attempt to mask
    // in the gate's words: as it is, as the form, json and xml escapings write it (xml left
    // out for a secret that it cannot carry), and {basic}'s base64. Empty for a gate that
    // needs no secret.
    std::vector<std::string> secretForms;
    // The path of the request target as it went out, the query ("?" and after) left out.
    std::string path;
};

[[nodiscard]] GateRequest composeGateRequest(const Gateway& gate, const MessageValues& values,
                                             TCyrCoder& coder, const FormEncoder& encoder,
                                             SecretSource& secrets);

// composeGateRequest()'s bytes for a send without secrets: a gate that needs one raises
// "Gate X: this send has no secrets to give".
[[nodiscard]] std::string composeRequest(const Gateway& gate, const MessageValues& values,
                                         TCyrCoder& coder, const FormEncoder& encoder);

// The converter as every send starts from it: Source and Target CP1251, AutoConvert off, so
// that a gate that names no code page of its own meets Source == Target.
[[nodiscard]] TCyrCoder sendConverter();

// sendmessage's work. For every gateway record in use whose name equals values.gateText
// whole and byte for byte (letter case counts), in table order: composes its request with
// the secrets of `secrets`, then deactivates the socket, gives it the gate's host, port,
// delivery terms (deliveryTerms, its paths read in `catalogueDirectory`) and the request's
// secret bytes, and activates it with that request, which is the socket's own from then on.
// The terms carry the request's secretForms and path, for the report of the attempt.
// Raises std::runtime_error("No gate named \"NAME\"") (NAME in UTF-8) before anything is
// touched when no gate bears the name, and likewise what requireWithinMaxParts() raises for
// a text that needs more SMS than one of the gates takes; raises what composition raises,
// and kNoAddressMessage for a gate with an empty host, before that gate has touched the
// socket, and what activation raises; earlier gates of the same name have then already been
// handed over.
void sendmessage(const GatewayTable& gateways, const MessageValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket,
                 std::string_view catalogueDirectory, SecretSource& secrets);
// The same without secrets, as composeRequest() composes.
void sendmessage(const GatewayTable& gateways, const MessageValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket,
                 std::string_view catalogueDirectory);

// The error of a send through a gate without a host.
inline constexpr std::string_view kNoAddressMessage = "No address specified";

// "Gate NAME: KEY=VALUE is neither 0 nor 1", NAME and VALUE in UTF-8: the error of a send
// through a gate whose switch `key` holds `value`, which is neither on nor off.
[[nodiscard]] std::string invalidSwitchMessage(const Gateway& gate, std::string_view key,
                                               const Switch& value);

// The text of the error for a gate text that names no gate.
[[nodiscard]] std::string noGateMessage(std::string_view gateText);

} // namespace telvoro
