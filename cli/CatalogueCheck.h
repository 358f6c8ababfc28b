#pragma once

#include "catalogue/CatalogueRecords.h"
#include "catalogue/IniFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvoro::cli {

// One thing the loader does without a word. `section` and `key` are empty where the
// finding concerns a whole file or a whole section; section, key and text are
// Windows-1251, as the loader read them.
struct Finding {
    std::string file;
    std::string section;
    std::string key;
    std::string text;
};

// Everything the loader handled silently when it filled `catalogue` from `operators` (the
// file at `operatorsPath`) and `gateways` (at `gatewaysPath`): a file with a UTF-8
// byte-order mark, or UTF-8 text in a section name or a read value of a file read as
// Windows-1251; sections beyond the 200 records of a table, section names cut to their
// field and the section their keys are then read from, sections whose name an earlier one
// already bears; values cut to their field, ports outside 0 to 65535, numbers that fell
// back to their default, counts above capacity, numbered keys that a count asks for and
// the section lacks, numbered keys with a leading zero; gate names that no gate bears, gates
// that no operator lists, and encodings none of CP1251, WIN1251, KOI8R, CP866, ISO8859.
// Keys are looked at once per section that is read, in the order the loader reads them.
// Findings come in file order, opsoses.ini first; empty when there is nothing to report.
[[nodiscard]] std::vector<Finding> checkCatalogue(const IniFile& operators, const IniFile& gateways,
                                                  const Catalogue& catalogue,
                                                  std::string_view operatorsPath,
                                                  std::string_view gatewaysPath);

// "FILE: TEXT", "FILE: [SECTION]: TEXT" or "FILE: [SECTION] KEY: TEXT", in UTF-8, without a
// line break.
[[nodiscard]] std::string formatFinding(const Finding& finding);

// Whether `text` holds a byte from 0x80 up and is well-formed UTF-8 throughout: what text
// saved as UTF-8 looks like once it is read as Windows-1251. Cyrillic written in
// Windows-1251 practically never passes, since its letters from 0xC0 up would all have to
// be followed by bytes from 0x80 to 0xBF.
[[nodiscard]] bool looksLikeUtf8(std::string_view text) noexcept;

} // namespace telvoro::cli
