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
// decides them, and reports every value that breaks one, key by key in schema order: a
// `port` of 0, a space or control byte in `method` or `path`, an empty `method`, `path` or
// `host`, a `method` with a small letter, a control byte in `host`, `referer` or
// `contenttype`, "&" or "=" in `numberfield` or `textfield`, an `encoding` that composition
// refuses, a `tls` or `hostheader` that is neither on nor off, a `cafile` (found as
// deliveryTerms finds it in `directory`, the catalogues', ending in its separator) that is
// no regular file of at most 1 MiB (a FIFO, a device, a larger file), cannot be read, or
// holds no certificate, with the TLS library's reason; a `{word}` in `path`, `body` or a
// header line that is no placeholder there, a header line that is not "Name: value", a
// `bodyformat` other than form, json, xml, a `secret` in none of its three forms or a
// `file:` that fileSecret() refuses, an `okstatus`, `replyjson` or `messageid` that does
// not parse, a `coding` that names no rule of the count, a `region` that libphonenumber does
// not know, a `numberformat` that names no form, a `numbercheck` that is neither on nor off.
// Then the rules that tie keys together: json with an `encoding` other than UTF8, json or xml
// without a `body`, a `body` with GET, {user}, {secret} or {basic} where `user` or `secret`
// is empty. Never blocks: a FIFO is neither waited for nor read.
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
