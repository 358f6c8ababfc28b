#pragma once

#include "catalogue/CatalogueRecords.h"
#include "catalogue/LoaderObserver.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace telvoro::cli {

// One thing worth a line of `check`. `section` and `key` are empty where the finding concerns
// a whole file or a whole section; section, key and text are Windows-1251, as the loader
// read them. A note (isNote) tells how a file was read; anything else is a problem.
struct CheckLine {
    std::string file;
    std::string section;
    std::string key;
    std::string text;
    bool note = false;
};

// `check`: hand it to the loader as its host's observer, load, then ask for the findings.
class CatalogueCheck final : public LoaderObserver {
public:
    void found(const Finding& finding) override;
    void read(const RecordSource& record) override;

    // Everything the loader reported while it filled `catalogue`, each in words
    // (findingWords); then what only both files together show (gate names that no gate
    // bears, gates that no operator lists); then the values that cannot work where they are
    // sent (checkGateValues, a relative `cafile` read in `directory`), and a note
    // "[G] sends its secret without TLS" on each gate that does (sendsSecretInTheClear). A
    // cut `secret` that may be the secret itself is quoted as "*" a byte. Each section's values
    // are looked at once, with the first record that reads it. Findings come in file order,
    // opsoses.ini first, the whole file's first and then section by section; empty when there
    // is nothing to report.
    [[nodiscard]] std::vector<CheckLine> findings(const Catalogue& catalogue,
                                                  std::string_view directory) const;

private:
    struct Placed {
        CatalogueFile file;
        std::size_t place; // 0 for the whole file, else the section's position + 1
        std::size_t rank;  // the key's place in its record's schema; 0 for the section
        CheckLine finding;
    };
    // Where a record came from, kept past the load.
    struct KeptSource {
        std::string path;
        std::string section;                     // the listed section
        std::optional<std::size_t> keysPosition; // the section its keys were read from
        std::string keysSection;
        bool firstRead = false;
    };

    [[nodiscard]] const std::vector<KeptSource>& sources(CatalogueFile file) const noexcept {
        return file == CatalogueFile::operators ? m_operators : m_gateways;
    }

    std::vector<Placed> m_found;
    // the numbered keys the loader found missing, which the checks of both files leave alone
    std::set<std::tuple<CatalogueFile, std::size_t, std::string>> m_missing;
    std::vector<KeptSource> m_operators; // by record
    std::vector<KeptSource> m_gateways;
};

// "FILE: TEXT", "FILE: [SECTION]: TEXT" or "FILE: [SECTION] KEY: TEXT", with "note: " before
// the text of a note, in UTF-8, without a line break; every control byte of it, and the
// backslash, written as "\xNN".
[[nodiscard]] std::string formatCheckLine(const CheckLine& finding);

} // namespace telvoro::cli
