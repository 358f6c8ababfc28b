#include "cli/CatalogueCheck.h"

#include "base/TextBytes.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniFile.h"
#include "catalogue/IniWriter.h"
#include "catalogue/SecretPlace.h"
#include "cli/FindingWords.h"
#include "cli/GateValueRules.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <variant>

namespace telvoro::cli {
namespace {

using namespace schema;

// Whether `key` is the key of a schema entry, or one of a numbered list's.
template <typename Entry>
bool names(const Entry& entry, std::string_view key) {
    return sameProfileName(entry.key.text(), key);
}

template <typename Record, std::size_t Width, std::size_t Capacity>
bool names(const NumberedList<Record, Width, Capacity>& list, std::string_view key) {
    // The numbered keys match by their leading word alone, with no look at what follows: for a
    // word `gate`, both `gate12` and `gateway` match, while a bare `gate` does not unless it is
    // the count key.
    const std::string_view word = list.keys->word();
    return sameProfileName(list.countKey.text(), key) ||
           (key.size() > word.size() && sameProfileName(key.substr(0, word.size()), word));
}

// The place of `key` in its record's schema, so that a section's findings come key by key:
// 0 for the section itself, the place of the count for a numbered key, one past the last
// for a key the schema lacks.
std::size_t keyRank(CatalogueFile file, std::string_view key) {
    if (key.empty()) {
        return 0;
    }
    std::size_t rank = 0;
    // The first matching entry wins, since a numbered list's prefix test can also match a key that
    // a later entry names exactly. A key matching the third and fifth entries gets 3; with ten
    // entries, an unknown key gets 11.
    std::size_t found = 0;
    const auto visit = [&](const auto& entry) {
        ++rank;
        if (found == 0 && names(entry, key)) {
            found = rank;
        }
    };
    if (file == CatalogueFile::operators) {
        forEachKey<Operator>(visit);
    } else {
        forEachKey<Gateway>(visit);
    }
    return found != 0 ? found : rank + 1;
}

// Whether `key` of `file` holds where a secret is kept, by its rules in the schema.
bool namesSecretPlace(CatalogueFile file, std::string_view key) {
    if (file != CatalogueFile::gateways) {
        return false;
    }
    bool found = false;
    forEachKey<Gateway>([&](const auto& entry) {
        if constexpr (requires { entry.rules; }) {
            if (hasRule(entry.rules, ValueRule::secretPlace) && names(entry, key)) {
                found = true;
            }
        }
    });
    return found;
}

// `kind` as check may quote it: the part kept of a cut value that may be a secret typed in
// (none of the forms of a secret's place) as "*" for each byte, in `stars`.
FindingKind quotable(const Finding& finding, std::string& stars) {
    FindingKind kind = finding.kind;
    auto* cut = std::get_if<finding::ValueCut>(&kind);
    if (cut != nullptr && namesSecretPlace(finding.file, finding.key) &&
        secretPlace(cut->kept).kind == SecretPlace::Kind::invalid) {
        stars.assign(cut->kept.size(), '*');
        cut->kept = stars;
    }
    return kind;
}

// Whether someone other than the owner may read the file at `path`.
bool othersMayRead(const std::string& path) {
    // A file whose status can't be had counts as not readable by others, so a failing stat()
    // yields no finding. Only the group and other read bits are looked at.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

// The last part of `path`, Windows-1251 as a finding's text is.
std::string fileName(const std::string& path) {
    return toWindows1251(std::filesystem::path(path).filename().string());
}

} // namespace

void CatalogueCheck::found(const Finding& finding) {
    std::string stars;
    std::string text = findingWords(finding.file, quotable(finding, stars));
    const std::size_t place = finding.section.empty() ? 0 : finding.position + 1;
    m_found.push_back({finding.file, place, keyRank(finding.file, finding.key),
                       CheckLine{std::string(finding.path), std::string(finding.section),
                                 std::string(finding.key), std::move(text), isNote(finding.kind)}});
    if (std::holds_alternative<finding::NumberedMissing>(finding.kind)) {
        m_missing.emplace(finding.file, finding.position, std::string(finding.key));
    }
}

void CatalogueCheck::read(const RecordSource& record) {
    // The index in the chosen list is the record's own number, which findings() uses for both
    // `records[i]` and its source. Skipping or reordering a call would pin findings on the wrong
    // section.
    auto& sources = record.file == CatalogueFile::operators ? m_operators : m_gateways;
    sources.push_back({std::string(record.path), std::string(record.section), record.keysPosition,
                       std::string(record.keysSection), record.firstRead});
}

std::vector<CheckLine> CatalogueCheck::findings(const Catalogue& catalogue,
                                                std::string_view directory) const {
    std::vector<Placed> all = m_found;
    // a finding on the section record `record` was listed from, or on a key of the section
    // its keys came from
    const auto onSection = [&](CatalogueFile file, std::size_t record, std::string text) {
        const KeptSource& source = sources(file)[record];
        all.push_back(
            {file, record + 1, 0, CheckLine{source.path, source.section, {}, std::move(text)}});
    };
    const auto onKey = [&](CatalogueFile file, std::size_t record, std::string_view key,
                           std::string text) {
        const KeptSource& source = sources(file)[record];
        all.push_back(
            {file, *source.keysPosition + 1, keyRank(file, key),
             CheckLine{source.path, source.keysSection, std::string(key), std::move(text)}});
    };

    // gate names that no gate bears
    const auto gateways = catalogue.gateways.inUse();
    for (std::size_t i = 0; i < m_operators.size(); ++i) {
        const KeptSource& source = m_operators[i];
        if (!source.firstRead) {
            continue;
        }
        const auto gates = catalogue.operators.records[i].gatesInUse();
        for (std::size_t n = 1; n <= gates.size(); ++n) {
            const std::string_view key = (*RecordSchema<Operator>::gates.keys)[n].text();
            const std::string_view gate = gates[n - 1].view();
            if (m_missing.contains(
                    {CatalogueFile::operators, *source.keysPosition, std::string(key)}) ||
                std::ranges::any_of(gateways, [&](const Gateway& g) { return g.name == gate; })) {
                continue;
            }
            std::string text = "no gate is named " + inQuotes(gate);
            const auto similar = std::ranges::find_if(
                gateways, [&](const Gateway& g) { return sameProfileName(g.name.view(), gate); });
            if (similar != gateways.end()) {
                text.append("; gates.ini has [")
                    .append(similar->name.view())
                    .append("], and names count letter case");
            }
            onKey(CatalogueFile::operators, i, key, std::move(text));
        }
    }

    // gates that no operator lists, and values that cannot work on the wire
    std::set<std::string_view> listed;
    for (const auto& record : catalogue.operators.inUse()) {
        for (const auto& gate : record.gatesInUse()) {
            listed.insert(gate.view());
        }
    }
    std::set<std::string_view> unlisted;
    const bool othersRead = !m_gateways.empty() && othersMayRead(m_gateways.front().path);
    for (std::size_t i = 0; i < m_gateways.size(); ++i) {
        const KeptSource& source = m_gateways[i];
        const Gateway& gate = catalogue.gateways.records[i];
        if (!listed.contains(gate.name.view()) && unlisted.insert(gate.name.view()).second) {
            onSection(CatalogueFile::gateways, i,
                      "no operator lists this gate: detection never offers it");
        }
        if (source.firstRead) {
            checkGateValues(gate, directory, [&](std::string_view key, std::string text) {
                onKey(CatalogueFile::gateways, i, key, std::move(text));
            });
        }
        if (source.firstRead && sendsSecretInTheClear(gate)) {
            all.push_back({CatalogueFile::gateways, *source.keysPosition + 1,
                           keyRank(CatalogueFile::gateways, "tls"),
                           CheckLine{source.path,
                                     {},
                                     {},
                                     "[" + source.keysSection + "] sends its secret without TLS",
                                     true}});
        }
        if (source.firstRead && othersRead) {
            checkCredentials(gate, [&](std::string_view key, const std::string&) {
                // a line on the whole file, among the findings of the section
                all.push_back({CatalogueFile::gateways, *source.keysPosition + 1,
                               keyRank(CatalogueFile::gateways, key),
                               CheckLine{source.path,
                                         {},
                                         {},
                                         fileName(source.path) + " may be read by others, and [" +
                                             source.keysSection + "] " + std::string(key) +
                                             " holds a password: move it into secret=, or chmod "
                                             "600"}});
            });
        }
    }

    std::ranges::stable_sort(all, {}, [](const Placed& placed) {
        return std::tuple{placed.file, placed.place, placed.rank};
    });
    std::vector<CheckLine> out;
    out.reserve(all.size());
    for (Placed& placed : all) {
        out.push_back(std::move(placed.finding));
    }
    return out;
}

std::string formatCheckLine(const CheckLine& finding) {
    std::string line = finding.file;
    line.append(": ");
    if (!finding.section.empty()) {
        line.append("[").append(fromWindows1251(finding.section)).append("]");
        if (!finding.key.empty()) {
            line.append(" ").append(fromWindows1251(finding.key));
        }
        line.append(": ");
    }
    // The marker follows the location, or the bare file name: a note on a whole file reads "FILE:
    // note: TEXT".
    if (finding.note) {
        line.append("note: ");
    }
    // Section, key and text are converted before the escaping, which then covers the complete
    // line, path included, so that a line break inside a name can't split the output. High bytes
    // are kept because they now belong to UTF-8 characters.
    return escapedBytes(line.append(fromWindows1251(finding.text)), HighBytes::kept);
}

} // namespace telvoro::cli
