#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cli/CommandLine.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageValues.h"
#include "dispatch/RequestComposer.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro::cli {

// `show`: every operator (or gate) in use, in table order, as INI text in UTF-8, every
// control byte of the catalogue's texts written as "\xNN".
void showRecords(const Catalogue& catalogue, bool gates, std::ostream& out);

// `detect`: "operator: NAME" ("operator:" when nothing matches), then "gate: NAME" for each
// entry of the gate list in order; names in UTF-8.
void detectNumber(const OperatorTable& operators, std::string_view number, std::ostream& out);

// The window values that a send of `message` starts from, all in Windows-1251: gate, phone
// and --text converted from UTF-8 ("?" for what Windows-1251 lacks), the text's LF line
// breaks made CR LF as the memo gives them. A --text-file that starts with the UTF-8
// byte-order mark, and every one under --text-encoding UTF8, is converted from UTF-8 without
// the mark, its line breaks as they stand; any other file's bytes are taken exactly as they
// stand, and "FILE looks like UTF-8; give --text-encoding UTF8" ("standard input" for "-")
// is appended to `warnings` when no --text-encoding was given and the bytes are
// looksLikeUtf8(). Raises std::runtime_error("Can't read FILE: REASON") when the text file
// cannot be read, "text holds a zero byte at offset N" for a text with a zero byte (N in the
// file for a file), "text is longer than 1 MiB ..." for one of more than 1,048,576 bytes, of
// which no more is read, and "FILE is not UTF-8 text" for a file read as UTF-8 that is not.
[[nodiscard]] MessageValues messageValues(const Message& message,
                                          std::vector<std::string>& warnings);

// `compose`: the deliveries that a send of `values` starts (composeDeliveries), with the
// secrets of `secrets`, {reporturl} leading to the listener's default address with a new
// token, as a send without --listen tells the gate; the terms' paths are not read.
[[nodiscard]] Composition composeRequests(const GatewayTable& gateways, const MessageValues& values,
                                          SecretSource& secrets);

// `secret set`: the secret on standard input, its first line without the line end; on a
// terminal after the prompt "Secret for gate NAME: " on standard error, typed without echo.
// Raises std::runtime_error("No secret on standard input") for an empty one.
[[nodiscard]] std::string readSecret(std::string_view gate);

// `count`: the length of values.messageText in SMS terms, one "name: value" line each:
// "coding: " GSM-7, UCS-2 or 8-bit, "units: ", "parts: ", "left: ", and "replaced: " when
// a fixed GSM-7 sends characters as "?". Without `gateways`, by the automatic rule; with
// them, by the first gate in use named values.gateText, after which it raises what
// requireWithinMaxParts() raises. Raises noGateMessage() before writing anything when no
// gate bears the name, and what measureMessage() raises for that gate.
void countMessage(const MessageValues& values, const GatewayTable* gateways, std::ostream& out);

// `convert`: standard input to standard output, from the code page named `from` to the one
// named `to`: between two of codePageNamed()'s through the converter's table, to or from
// UTF-8 (namesUtf8()) through Windows-1251 as the window converts, a character that
// Windows-1251 lacks and malformed UTF-8 becoming "?". Raises std::runtime_error("Found
// error in codepage settings") before writing anything when either name is none of these,
// or when both name the same page. Zero bytes pass through as they are.
void convertStream(std::istream& in, std::ostream& out, std::string_view from, std::string_view to);

} // namespace telvoro::cli
