#pragma once

#include "catalogue/CatalogueRecords.h"

#include <string>
#include <string_view>

namespace telvoro {

// How the INI text writer gives the catalogue's own texts (names and values).
enum class IniTextBytes {
    asStored,        // byte for byte
    controlsEscaped, // each control byte and backslash as escapedBytes() writes them (the
                     // bytes from 0x80 up kept), for a terminal
};

// A record as INI text, for people who want to see what loading made of their files:
// "[name]", then one "key=value" line per key of the record's schema, in its order (for an
// operator the count, then the entries in use, numbered from 1), then an empty line.
// Integers in decimal; texts as `bytes` says, Windows-1251, but for a gate's `secret` of none
// of the forms of a secret's place (secretPlace), which may be the secret itself: "*" for
// each of its bytes.
[[nodiscard]] std::string toIniText(const Operator& record,
                                    IniTextBytes bytes = IniTextBytes::asStored);
[[nodiscard]] std::string toIniText(const Gateway& record,
                                    IniTextBytes bytes = IniTextBytes::asStored);

} // namespace telvoro
