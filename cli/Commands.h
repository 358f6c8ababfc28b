#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cli/CommandLine.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageValues.h"
#include "dispatch/RequestComposer.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro::cli {

// `show`: every operator (or gate) in use, in table order, as INI text in UTF-8, every
// control byte of the catalogue's texts written as "\xNN".
void showRecords(const Catalogue& catalogue, bool gates, std::ostream& out);

// `detect`: "operator: NAME" ("operator:" when nothing matches), then "gate: NAME" for each
// entry of the gate list in order, then "matched: " and the form of the number that found the
// operator and that form ("matched: national 89011234567"; "matched:" when nothing matches);
// names in UTF-8. The operators read the number in `region` when it is not empty, else each
// in its gates' own (DetectionRegions).
void detectNumber(const Catalogue& catalogue, std::string_view number, std::string_view region,
                  std::ostream& out);

// The text of a message without one of --latin and --plain, which count measures to say what
// the option saves.
struct TextWithout {
    std::string_view option; // "--latin" or "--plain"
    std::string windows1251;
};

// The window values that a send of `message` starts from, all in Windows-1251, as
// telvoro-cli(1) tells of --text, --text-file and --text-encoding: --text converted from
// UTF-8, its LF line breaks made CR LF as the memo gives them; a file's bytes as they stand,
// unless its byte-order mark or --text-encoding UTF8 makes it UTF-8. "FILE looks like UTF-8;
// give --text-encoding UTF8" ("standard input" for "-") is appended to `warnings` for a file
// that looks so and says neither. Raises std::runtime_error with the words the user sees:
// "Can't read FILE: REASON", "text holds a zero byte at offset N", "text is longer than 1 MiB
// ..." (no more of it read), "FILE is not UTF-8 text".
// With --plain or --latin the text is made so (withTextOptions) before its conversion, a
// Windows-1251 file's through UTF-8; and then, when `without` is given, each of them that was
// asked for, in that order, is appended to it with the text as it would be without it.
[[nodiscard]] MessageValues messageValues(const Message& message,
                                          std::vector<std::string>& warnings,
                                          std::vector<TextWithout>* without = nullptr);

// A copy of `gateways` with what the command line replaces in every gate: the region of
// --region, numbercheck on for --check-numbers; nullptr when `message` replaces nothing.
[[nodiscard]] std::unique_ptr<GatewayTable> withNumberOptions(const GatewayTable& gateways,
                                                              const Message& message);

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
// a fixed GSM-7 sends characters as "?"; then for each of `without`, "without OPTION: " and
// the parts that its text needs by the same rule ("without --latin: 5 parts", "1 part").
// Without `gateways`, by the automatic rule; with them, by the first gate in use named
// values.gateText, after which it raises what requireWithinMaxParts() raises. Raises
// noGateMessage() before writing anything when no gate bears the name, and what
// measureMessage() raises for that gate.
void countMessage(const MessageValues& values, const GatewayTable* gateways, std::ostream& out,
                  const std::vector<TextWithout>& without = {});

// `convert`: standard input to standard output, from the code page named `from` to the one
// named `to`: between two of codePageNamed()'s through the converter's table, to or from
// UTF-8 (namesUtf8()) through Windows-1251 as the window converts, a character that
// Windows-1251 lacks and malformed UTF-8 becoming "?". Raises std::runtime_error("Found
// error in codepage settings") before writing anything when either name is none of these,
// or when both name the same page. Zero bytes pass through as they are.
void convertStream(std::istream& in, std::ostream& out, std::string_view from, std::string_view to);

} // namespace telvoro::cli
