#pragma once

#include "catalogue/CatalogueRecords.h"

#include <string>
#include <string_view>

namespace telvoro {

// How the INI text writer gives the catalogue's own texts (names and values).
enum class IniTextBytes {
    asStored,        // byte for byte
    controlsEscaped, // each control byte as escapeControlBytes() writes it, for a terminal
};

// A record as INI text, for people who want to see what loading made of their files:
// "[name]", then one "key=value" line per key of the record's schema, in its order (for an
// operator the count, then the entries in use, numbered from 1), then an empty line.
// Integers in decimal; texts as `bytes` says, Windows-1251.
[[nodiscard]] std::string toIniText(const Operator& record,
                                    IniTextBytes bytes = IniTextBytes::asStored);
[[nodiscard]] std::string toIniText(const Gateway& record,
                                    IniTextBytes bytes = IniTextBytes::asStored);

// `text` with each control byte (00 to 1F, and 7F) written as "\x" and two upper-case
// hexadecimal digits ("\x1B"), so that a catalogue cannot steer the terminal it is printed
// on; every other byte as it is.
[[nodiscard]] std::string escapeControlBytes(std::string_view text);

} // namespace telvoro
