#pragma once

#include "catalogue/CatalogueRecords.h"

#include <functional>
#include <string>
#include <string_view>

namespace telvoro::cli {

// Hears one value that cannot work: the key as the schema names it, and why, in
// Windows-1251.
using ValueReport = std::function<void(std::string_view key, std::string text)>;

// Applies to each value of `gate` the rules its key has in the schema and reports every
// value that breaks one, key by key in schema order: a space or control byte in `method` or
// `path`, an empty `method`, `path` or `host`, a control byte in `host`, `referer` or
// `contenttype`, "&" or "=" in `numberfield` or `textfield`, an `encoding` that composition
// refuses, a `tls` or `hostheader` that is neither on nor off, a `cafile` that cannot be read (a
// relative one is looked for in `directory`, the catalogues', ending in its separator), a
// `coding` that names no rule of the count.
void checkGateValues(const Gateway& gate, std::string_view directory, const ValueReport& report);

} // namespace telvoro::cli
