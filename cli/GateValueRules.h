#pragma once

#include "catalogue/CatalogueRecords.h"

#include <functional>
#include <string>
#include <string_view>

namespace telvoro::cli {

// Hears one value that cannot work: the key as the schema names it, and why, in
// Windows-1251.
using ValueReport = std::function<void(std::string_view key, std::string text)>;

// Applies to each value of `gate` the rules its key has in the schema, those that a value
// keeps by itself through catalogue/ValueRules.h and the others by asking the code that
// decides them (a `cafile` found as deliveryTerms finds it in `directory`, the catalogues',
// ending in its separator), and reports every value that breaks one, key by key in schema
// order; then the rules that tie keys together (a body and its format, encoding and method,
// a template and the user or secret it needs). Never blocks: a FIFO is neither waited for
// nor read.
void checkGateValues(const Gateway& gate, std::string_view directory, const ValueReport& report);

// Whether `value` holds a credential in the clear: "password=", "passwd=", "psw=",
// "api_key=", "apikey=" or "token=" in any letter case, followed by a value (up to "&", ";",
// a quotation mark, a blank or "<") that is not only placeholders; or an "Authorization:"
// header line without {secret} or {basic}.
[[nodiscard]] bool holdsCredential(std::string_view value);

// Whether a send through `gate` puts its secret on a network in the clear: it needs one
// (needsSecret), its `tls` is off, and its host, not empty, is no loopback address
// (isLoopbackHost). Check notes it rather than calls it a problem: a gate may well be
// reached over a network of the user's own.
[[nodiscard]] bool sendsSecretInTheClear(const Gateway& gate);

// Reports, with an empty text, each key of `gate` (header lines one by one) whose value
// holds a credential in the clear.
void checkCredentials(const Gateway& gate, const ValueReport& report);

} // namespace telvoro::cli
