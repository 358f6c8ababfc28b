#pragma once

#include "catalogue/CatalogueRecords.h"

#include <string>

namespace telvoro {

// A record as INI text, for people who want to see what loading made of their files:
// "[name]", then one "key=value" line per field in record order (for an operator the
// prefixes and gate names in use only, numbered from 1), then an empty line. Integers in
// decimal; texts as stored, Windows-1251.
[[nodiscard]] std::string toIniText(const Operator& record);
[[nodiscard]] std::string toIniText(const Gateway& record);

} // namespace telvoro
