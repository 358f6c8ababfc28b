#include "cli/CatalogueCheck.h"

#include "catalogue/CatalogueDirectory.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/CatalogueText.h"
#include "catalogue/IniFile.h"
#include "cli/Commands.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/RequestComposer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

namespace telvoro::cli {
namespace {

using namespace std::string_literals;
using namespace schema;

std::string inQuotes(std::string_view text) {
    return "\""s.append(text).append("\"");
}

std::string characters(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

std::string tableWord(CatalogueFile file) {
    return file == CatalogueFile::operators ? "operator" : "gateway";
}

// The words for one kind of fact of the loader's.
class FactText {
public:
    explicit FactText(CatalogueFile file) : m_file(file) {}

    std::string operator()(const finding::Utf8ByteOrderMark&) const {
        return readAs("UTF-8", "UTF-8");
    }
    std::string operator()(const finding::Utf16ByteOrderMark&) const {
        return readAs("UTF-16LE", "UTF-16LE (saved as \"Unicode\")");
    }
    std::string operator()(const finding::NameInOtherCase& fact) const {
        return "read as "s.append(fact.asked)
            .append(", since no file bears that name in that letter case");
    }
    std::string operator()(const finding::BeyondCapacity& fact) const {
        return "not loaded: the " + tableWord(m_file) + " table holds " +
               std::to_string(fact.capacity) + " records";
    }
    std::string operator()(const finding::LostFromList& fact) const {
        return "not loaded: the " + std::to_string(fact.bufferSize) +
               " bytes of the section list are full before this name";
    }
    std::string operator()(const finding::CutByList& fact) const {
        std::string text = "the " + std::to_string(fact.bufferSize) +
                           " bytes of the section list end within this name: listed as [" +
                           std::string(fact.listed) + "]";
        if (fact.keysSectionExists) {
            text += keysReadFrom(fact.listed, *fact.keysSectionExists);
        }
        return text;
    }
    std::string operator()(const finding::NameCut& fact) const {
        return "name cut to " + std::to_string(fact.width) + " characters" +
               keysReadFrom(fact.stored, fact.exists);
    }
    std::string operator()(const finding::NameTaken&) const {
        return "an earlier section bears this name: this one's keys are never read, and its "
               "record takes the values of the first";
    }
    std::string operator()(const finding::Utf8Text&) const {
        return "UTF-8 text in a file read as Windows-1251; save the file as Windows-1251, or as "
               "UTF-8 with a byte-order mark";
    }
    std::string operator()(const finding::CutAtZero& fact) const {
        using Part = finding::CutAtZero::Part;
        const std::string after = " after " + characters(fact.kept) + ": the rest of the ";
        switch (fact.part) {
        case Part::sectionName:
            return "a zero byte ends the name" + after + "header is never read";
        case Part::keyName:
            return "a zero byte ends the key's name" + after + "name is never read";
        case Part::value:
            break;
        }
        return "a zero byte ends the value" + after + "line is never read";
    }
    std::string operator()(const finding::ValueCut& fact) const {
        return "value of " + characters(fact.length) + " cut to " + std::to_string(fact.width) +
               ": " + inQuotes(fact.kept);
    }
    std::string operator()(const finding::NotANumber& fact) const {
        return inQuotes(fact.text) + " is not a number: the default " +
               std::to_string(fact.fallback) + " is used";
    }
    std::string operator()(const finding::HighBitsLost& fact) const {
        return std::to_string(fact.read) + " is outside 0 to 65535: its low 16 bits give " +
               std::to_string(fact.stored);
    }
    std::string operator()(const finding::BelowLeast& fact) const {
        return std::to_string(fact.read) + " is below " + std::to_string(fact.least) +
               ": the default " + std::to_string(fact.fallback) + " is used";
    }
    std::string operator()(const finding::CountAboveCapacity& fact) const {
        return std::to_string(fact.count) + " is above the capacity of " +
               std::to_string(fact.capacity) + ": only the keys up to " +
               std::string(fact.lastKey) + " are read";
    }
    std::string operator()(const finding::NegativeCount& fact) const {
        return std::to_string(fact.count) + " is below 0: no entry is read, as for 0";
    }
    std::string operator()(const finding::NumberedMissing& fact) const {
        return "missing, though " + count(fact.countKey, fact.count, fact.countGiven) + ": entry " +
               std::to_string(fact.entry) + " is empty";
    }
    std::string operator()(const finding::BeyondCount& fact) const {
        return "never read: " + count(fact.countKey, fact.count, fact.countGiven);
    }
    std::string operator()(const finding::LeadingZero&) const {
        return "never read: numbered keys count from 1, without leading zeros";
    }

private:
    static std::string readAs(std::string_view mark, std::string_view encoding) {
        return "starts with a "s.append(mark)
            .append(" byte-order mark: read as ")
            .append(encoding)
            .append(", every character that Windows-1251 lacks becoming \"?\"");
    }
    static std::string keysReadFrom(std::string_view section, bool exists) {
        return "; its keys are read from [" + std::string(section) + "]" +
               (exists ? "" : ", which the file lacks, so every key takes its default");
    }
    static std::string count(std::string_view key, std::int32_t value, bool given) {
        return std::string(key) + (given ? " is " : ", which the section lacks, reads as ") +
               std::to_string(value);
    }

    CatalogueFile m_file;
};

// Whether `key` is the key of a schema entry, or one of a numbered list's.
template <typename Entry>
bool names(const Entry& entry, std::string_view key) {
    return sameProfileName(entry.key.text(), key);
}

template <typename Record, std::size_t Width, std::size_t Capacity>
bool names(const NumberedList<Record, Width, Capacity>& list, std::string_view key) {
    const std::string_view word = list.keys->word();
    return sameProfileName(list.countKey.text(), key) ||
           (key.size() > word.size() && sameProfileName(key.substr(0, word.size()), word));
}

// The first line of the request that composition makes for `gate`, as the gate would get it.
std::string requestLine(const Gateway& gate) {
    try {
        TCyrCoder coder = windowConverter();
        const std::string request = composeRequest(gate, WindowValues{}, coder, FormEncoder{});
        return request.substr(0, request.find("\r\n"));
    } catch (const std::runtime_error&) {
        return std::string(gate.method.view()) + " " + std::string(gate.path.view()) + " HTTP/1.0";
    }
}

// Why the file at `path` cannot be read; nullopt when it can.
std::optional<std::string> whyUnreadable(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        return std::strerror(errno);
    }
    char byte = 0;
    if (std::fread(&byte, 1, 1, file.get()) == 0 && std::ferror(file.get())) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

// -- the values of a gate that cannot work where they are sent, rule by rule; nullopt when
// the value keeps the rule

std::optional<std::string> emptyValue(std::string_view value, const Gateway& gate,
                                      bool requestWord) {
    if (!value.empty()) {
        return std::nullopt;
    }
    if (requestWord) {
        return "empty: the request line reads " + inQuotes(requestLine(gate)) +
               ", which no server takes";
    }
    return "empty: every send through this gate fails with \"No address specified\"";
}

std::optional<std::string> spaceIn(std::string_view value, const Gateway& gate) {
    if (value.find(' ') == std::string_view::npos) {
        return std::nullopt;
    }
    return "holds a space: the request line reads " + inQuotes(requestLine(gate)) +
           ", which no server takes";
}

std::optional<std::string> controlByteIn(std::string_view value) {
    const auto control = std::ranges::find_if(
        value, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; });
    if (control == value.end()) {
        return std::nullopt;
    }
    return "holds the control byte " + escapeControlBytes({&*control, 1}) +
           ", which breaks the request it goes into";
}

std::optional<std::string> formSeparatorIn(std::string_view value) {
    const auto separator = value.find_first_of("&=");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    return "holds " + inQuotes(value.substr(separator, 1)) +
           ", which the form takes for a separator: the gate never gets a field of this name";
}

// Composition is what decides which names an `encoding` may be.
std::optional<std::string> codePageOf(std::string_view value, const Gateway& gate) {
    try {
        TCyrCoder coder = windowConverter();
        (void)composeRequest(gate, WindowValues{}, coder, FormEncoder{});
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return inQuotes(value) +
               " is none of CP1251, WIN1251, KOI8R, CP866, ISO8859, UTF8: a send through this "
               "gate fails with " +
               inQuotes(error.what());
    }
}

std::optional<std::string> unreadableFile(std::string_view value, std::string_view directory) {
    if (value.empty()) {
        return std::nullopt;
    }
    const std::string file = catalogueValuePath(directory, value);
    const auto reason = whyUnreadable(file);
    if (!reason) {
        return std::nullopt;
    }
    // a finding's text is Windows-1251, as the catalogue's; the path and the system's words
    // are UTF-8
    return inQuotes(toWindows1251(file)) + " cannot be read: " + toWindows1251(*reason);
}

std::optional<std::string> notASwitch(std::int32_t value) {
    if (value == 0 || value == 1) {
        return std::nullopt;
    }
    return std::to_string(value) + " is neither 0 nor 1: it counts as 1, as every value but 0 does";
}

// The rules of each key of a gate, as the schema gives them, applied to its value.
class ValueCheck {
public:
    using Report = std::function<void(std::string_view key, std::string text)>;

    ValueCheck(const Gateway& gate, std::string_view directory, Report report)
        : m_gate(gate), m_directory(directory), m_report(std::move(report)) {}

    template <std::size_t Width>
    void operator()(const Text<Gateway, Width>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.holds);
    }
    template <std::size_t Width, std::size_t SourceWidth>
    void operator()(const TextOrField<Gateway, Width, SourceWidth>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.holds);
    }
    void operator()(const Integer<Gateway>& key) const {
        if (holds(key.holds, Holds::zeroOrOne)) {
            report(key.key.text(), notASwitch(m_gate.*key.field));
        }
    }
    void operator()(const Port<Gateway>&) const {}

private:
    void text(std::string_view key, std::string_view value, Holds rules) const {
        const bool requestWord = holds(rules, Holds::noSpace);
        if (holds(rules, Holds::something)) {
            report(key, emptyValue(value, m_gate, requestWord));
        }
        if (requestWord) {
            report(key, spaceIn(value, m_gate));
        }
        if (holds(rules, Holds::noControl)) {
            report(key, controlByteIn(value));
        }
        if (holds(rules, Holds::noFormSeparator)) {
            report(key, formSeparatorIn(value));
        }
        if (holds(rules, Holds::codePage)) {
            report(key, codePageOf(value, m_gate));
        }
        if (holds(rules, Holds::readableFile)) {
            report(key, unreadableFile(value, m_directory));
        }
    }
    void report(std::string_view key, std::optional<std::string> text) const {
        if (text) {
            m_report(key, std::move(*text));
        }
    }

    const Gateway& m_gate;
    std::string_view m_directory;
    Report m_report;
};

// The place of `key` in its record's schema, so that a section's findings come key by key:
// 0 for the section itself, the place of the count for a numbered key, one past the last
// for a key the schema lacks.
std::size_t keyRank(CatalogueFile file, std::string_view key) {
    if (key.empty()) {
        return 0;
    }
    std::size_t rank = 0;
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

} // namespace

void CatalogueCheck::found(const LoaderFinding& finding) {
    std::string text = std::visit(FactText(finding.file), finding.fact);
    const std::size_t place = finding.section.empty() ? 0 : finding.position + 1;
    m_found.push_back({finding.file, place, keyRank(finding.file, finding.key),
                       Finding{std::string(finding.path), std::string(finding.section),
                               std::string(finding.key), std::move(text)}});
    if (std::holds_alternative<finding::NumberedMissing>(finding.fact)) {
        m_missing.emplace(finding.file, finding.position, std::string(finding.key));
    }
}

void CatalogueCheck::read(const RecordRead& record) {
    auto& sources = record.file == CatalogueFile::operators ? m_operators : m_gateways;
    sources.push_back({std::string(record.path), std::string(record.section), record.keysPosition,
                       std::string(record.keysSection), record.firstRead});
}

std::vector<Finding> CatalogueCheck::findings(const Catalogue& catalogue,
                                              std::string_view directory) const {
    std::vector<Placed> all = m_found;
    // a finding on the section record `record` was listed from, or on a key of the section
    // its keys came from
    const auto onSection = [&](CatalogueFile file, std::size_t record, std::string text) {
        const Source& source = sources(file)[record];
        all.push_back(
            {file, record + 1, 0, Finding{source.path, source.section, {}, std::move(text)}});
    };
    const auto onKey = [&](CatalogueFile file, std::size_t record, std::string_view key,
                           std::string text) {
        const Source& source = sources(file)[record];
        all.push_back(
            {file, *source.keysPosition + 1, keyRank(file, key),
             Finding{source.path, source.keysSection, std::string(key), std::move(text)}});
    };

    // gate names that no gate bears
    const auto gateways = catalogue.gateways.inUse();
    for (std::size_t i = 0; i < m_operators.size(); ++i) {
        const Source& source = m_operators[i];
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
    for (std::size_t i = 0; i < m_gateways.size(); ++i) {
        const Source& source = m_gateways[i];
        const Gateway& gate = catalogue.gateways.records[i];
        if (!listed.contains(gate.name.view()) && unlisted.insert(gate.name.view()).second) {
            onSection(CatalogueFile::gateways, i,
                      "no operator lists this gate: detection never offers it");
        }
        if (source.firstRead) {
            forEachKey<Gateway>(
                ValueCheck(gate, directory, [&](std::string_view key, std::string text) {
                    onKey(CatalogueFile::gateways, i, key, std::move(text));
                }));
        }
    }

    std::ranges::stable_sort(all, {}, [](const Placed& placed) {
        return std::tuple{placed.file, placed.place, placed.rank};
    });
    std::vector<Finding> out;
    out.reserve(all.size());
    for (Placed& placed : all) {
        out.push_back(std::move(placed.finding));
    }
    return out;
}

std::string formatFinding(const Finding& finding) {
    std::string line = finding.file;
    line.append(": ");
    if (!finding.section.empty()) {
        line.append("[").append(fromWindows1251(finding.section)).append("]");
        if (!finding.key.empty()) {
            line.append(" ").append(fromWindows1251(finding.key));
        }
        line.append(": ");
    }
    return escapeControlBytes(line.append(fromWindows1251(finding.text)));
}

} // namespace telvoro::cli
