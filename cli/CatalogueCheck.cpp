#include "cli/CatalogueCheck.h"

#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>

namespace telvoro::cli {
namespace {

using namespace std::string_literals;

std::string quoted(std::string_view text) {
    return "\""s.append(text).append("\"");
}

// The position of the first of `names` that the profile reader takes `name` for.
std::optional<std::size_t> firstNamed(const std::vector<std::string>& names,
                                      std::string_view name) {
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& other) {
        return sameProfileName(other, name);
    });
    if (found == names.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - names.begin());
}

// The position of the section whose keys a lookup of `name` reads.
std::optional<std::size_t> sectionRead(const IniFile& ini, std::string_view name) {
    const IniFile::Section section = ini.section(name);
    if (!section.exists()) {
        return std::nullopt;
    }
    return section.position();
}

// The findings of one file, and the checks that both files share.
class Reporter {
public:
    Reporter(const IniFile& ini, std::string_view path, std::vector<Finding>& out)
        : m_ini(ini), m_path(path), m_out(out), m_readAsUtf8(ini.hadUtf8ByteOrderMark()) {
        if (m_readAsUtf8) {
            add("", "",
                "starts with a UTF-8 byte-order mark: read as UTF-8, every character "
                "that Windows-1251 lacks becoming \"?\"");
        }
    }

    void add(std::string_view section, std::string_view key, std::string text) {
        m_out.push_back({m_path, std::string(section), std::string(key), std::move(text)});
    }

    void utf8(std::string_view section, std::string_view key, std::string_view text) {
        if (!m_readAsUtf8 && looksLikeUtf8(text)) {
            add(section, key,
                "UTF-8 text in a file read as Windows-1251; save the file as "
                "Windows-1251, or as UTF-8 with a byte-order mark");
        }
    }

    // The section-level findings of listed section `i` whose record stores `stored` as its
    // name in a field of `width`; returns the position of the section whose keys the
    // record is filled from, or nullopt when there is none.
    std::optional<std::size_t> section(const std::vector<std::string>& names, std::size_t i,
                                       std::string_view stored, std::size_t width) {
        const std::string& name = names[i];
        utf8(name, "", name);
        if (name.size() > width) {
            const auto read = sectionRead(m_ini, stored);
            add(name, "",
                "name cut to " + std::to_string(width) + " characters; its keys are read from [" +
                    std::string(stored) + "]" +
                    (read ? "" : ", which the file lacks, so every key takes its default"));
            return read;
        }
        const auto read = sectionRead(m_ini, name);
        if (read && *read != i) {
            add(name, "",
                "an earlier section bears this name: this one's keys are never read, and its "
                "record takes the values of the first");
        }
        return read;
    }

    // A text value as read: cut to `width`, or UTF-8 in disguise. Returns whether the key
    // was there.
    bool text(std::string_view section, std::string_view key, std::size_t width) {
        const auto value = m_ini.lookup(section, key);
        if (!value) {
            return false;
        }
        if (value->size() > width) {
            add(section, key,
                "value of " + std::to_string(value->size()) + " characters cut to " +
                    std::to_string(width) + ": " + quoted(value->substr(0, width)));
        }
        utf8(section, key, *value);
        return true;
    }

    // An integer value that did not convert: the loader stored `stored`, its default.
    // Returns the number read, when it converted.
    std::optional<std::int32_t> integer(std::string_view section, std::string_view key,
                                        long long stored) {
        const auto value = m_ini.lookup(section, key);
        if (!value) {
            return std::nullopt;
        }
        const auto number = parseProfileInteger(*value);
        if (!number) {
            add(section, key,
                quoted(*value) + " is not a number: the default " + std::to_string(stored) +
                    " is used");
        }
        return number;
    }

    [[nodiscard]] const IniFile& ini() const noexcept { return m_ini; }

private:
    const IniFile& m_ini;
    std::string m_path;
    std::vector<Finding>& m_out;
    bool m_readAsUtf8;
};

bool startsWithIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b);
           });
}

// prefix_01, gate_007 and prefix_0: keys that look numbered but that the loader never asks
// for, since it counts from 1 without leading zeros.
bool hasLeadingZero(std::string_view key) {
    for (const std::string_view word : {"prefix_", "gate_"}) {
        if (startsWithIgnoringCase(key, word)) {
            const std::string_view digits = key.substr(word.size());
            return !digits.empty() && digits.front() == '0' &&
                   std::all_of(digits.begin(), digits.end(),
                               [](char c) { return c >= '0' && c <= '9'; });
        }
    }
    return false;
}

// A count and the numbered keys it asks for. Returns, for each entry the loader read, whether
// its key was there.
std::vector<bool> checkCounted(Reporter& report, std::string_view section,
                               std::string_view countKey, std::int32_t stored, std::size_t capacity,
                               std::string_view word, std::size_t width) {
    const auto count = report.integer(section, countKey, stored);
    if (count && *count > static_cast<std::int32_t>(capacity)) {
        const std::string last = std::string(word).append(std::to_string(capacity));
        report.add(section, countKey,
                   std::to_string(*count) + " is above the capacity of " +
                       std::to_string(capacity) + ": only the keys up to " + last + " are read");
    }
    std::vector<bool> present;
    for (std::int32_t n = 1; n <= stored; ++n) {
        const std::string key = std::string(word).append(std::to_string(n));
        present.push_back(report.text(section, key, width));
        if (!present.back()) {
            report.add(section, key,
                       "missing, though " + std::string(countKey) + " is " +
                           std::to_string(stored) + ": entry " + std::to_string(n) + " is empty");
        }
    }
    return present;
}

void checkOperatorKeys(Reporter& report, std::string_view section, const Operator& record,
                       const GatewayTable& gateways, const std::vector<std::string>& gatewayNames) {
    checkCounted(report, section, "prefixescount", record.prefixescount, kMaxPrefixes, "prefix_",
                 decltype(Operator::prefixes)::value_type::capacity);
    const auto present =
        checkCounted(report, section, "supportedgatescount", record.supportedgatescount,
                     kMaxOperatorGates, "gate_", decltype(Operator::gates)::value_type::capacity);
    for (std::size_t n = 1; n <= present.size(); ++n) {
        const std::string_view gate = record.gates[n - 1].view();
        const auto gates = gateways.inUse();
        if (!present[n - 1] || std::any_of(gates.begin(), gates.end(),
                                           [&](const Gateway& g) { return g.name == gate; })) {
            continue;
        }
        std::string text = "no gate is named " + quoted(gate);
        if (const auto similar = firstNamed(gatewayNames, gate)) {
            text.append("; gates.ini has [")
                .append(gates[*similar].name.view())
                .append("], and names count letter case");
        }
        report.add(section, "gate_" + std::to_string(n), std::move(text));
    }
    for (const std::string_view key : report.ini().keyNames(section)) {
        if (hasLeadingZero(key)) {
            report.add(section, key,
                       "never read: numbered keys count from 1, without leading zeros");
        }
    }
}

// Goes through the listed sections as loading does: the first of them become the records
// of `records`, each with its section-level findings; the rest are reported as not loaded.
// Calls `perRecord(record, listedName, keysSection)` for each record, where `keysSection` is
// the name of the section its keys are read from the first time a record reads that
// section, and null otherwise, so that each section's keys are checked once.
template <typename Record, std::size_t Capacity, typename PerRecord>
void walkRecords(Reporter& report, const std::vector<std::string>& names,
                 const std::array<Record, Capacity>& records, std::string_view table,
                 PerRecord perRecord) {
    std::vector<bool> checked(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i >= Capacity) {
            report.add(names[i], "",
                       "not loaded: the " + std::string(table) + " table holds " +
                           std::to_string(Capacity) + " records");
            continue;
        }
        const Record& record = records[i];
        const auto read =
            report.section(names, i, record.name.view(), decltype(Record::name)::capacity);
        // a section past a list that ran out of room is read but has no name to report
        const bool firstRead = read && *read < names.size() && !checked[*read];
        if (firstRead) {
            checked[*read] = true;
        }
        perRecord(record, names[i], firstRead ? &names[*read] : nullptr);
    }
}

void checkOperators(const IniFile& ini, std::string_view path, const Catalogue& catalogue,
                    std::vector<Finding>& out) {
    Reporter report(ini, path, out);
    std::vector<std::string> names;
    ini.readSections(names);
    std::vector<std::string> gatewayNames;
    for (const auto& gateway : catalogue.gateways.inUse()) {
        gatewayNames.emplace_back(gateway.name.view());
    }

    walkRecords(report, names, catalogue.operators.records, "operator",
                [&](const Operator& record, const std::string&, const std::string* keys) {
                    if (keys != nullptr) {
                        checkOperatorKeys(report, *keys, record, catalogue.gateways, gatewayNames);
                    }
                });
}

void checkGatewayKeys(Reporter& report, std::string_view section, const Gateway& record) {
    const auto text = [&](std::string_view key, std::size_t width) {
        report.text(section, key, width);
    };
    text("host", decltype(Gateway::host)::capacity);
    if (const auto port = report.integer(section, "port", record.port);
        port && (*port < 0 || *port > 65535)) {
        report.add(section, "port",
                   std::to_string(*port) + " is outside 0 to 65535: its low 16 bits give " +
                       std::to_string(record.port));
    }
    text("referer", decltype(Gateway::referer)::capacity);
    text("path", decltype(Gateway::path)::capacity);
    text("method", decltype(Gateway::method)::capacity);
    text("russian", decltype(Gateway::russian)::capacity);
    text("flash", decltype(Gateway::flash)::capacity);
    text("numberfield", decltype(Gateway::numberfield)::capacity);
    text("textfield", decltype(Gateway::textfield)::capacity);
    text("submitname", decltype(Gateway::submitname)::capacity);
    text("submitvalue", decltype(Gateway::submitvalue)::capacity);
    text("encoding", decltype(Gateway::encoding)::capacity);
    if (!codePageNamed(record.encoding.view())) {
        report.add(section, "encoding",
                   quoted(record.encoding.view()) +
                       " is none of CP1251, WIN1251, KOI8R, CP866, ISO8859: a send through "
                       "this gate fails with \"Found error in codepage settings\"");
    }
    text("replystring", decltype(Gateway::replystring)::capacity);
    text("aditionalfields", decltype(Gateway::aditionalfields)::capacity);
    report.integer(section, "deletefirst", record.deletefirst);
}

void checkGateways(const IniFile& ini, std::string_view path, const Catalogue& catalogue,
                   std::vector<Finding>& out) {
    Reporter report(ini, path, out);
    std::vector<std::string> names;
    ini.readSections(names);

    std::set<std::string_view> listed;
    for (const auto& record : catalogue.operators.inUse()) {
        for (const auto& gate : record.gatesInUse()) {
            listed.insert(gate.view());
        }
    }

    std::set<std::string_view> unlisted;
    walkRecords(report, names, catalogue.gateways.records, "gateway",
                [&](const Gateway& record, const std::string& name, const std::string* keys) {
                    if (keys != nullptr) {
                        checkGatewayKeys(report, *keys, record);
                    }
                    if (!listed.contains(record.name.view()) &&
                        unlisted.insert(record.name.view()).second) {
                        report.add(name, "",
                                   "no operator lists this gate: detection never offers it");
                    }
                });
}

} // namespace

std::vector<Finding> checkCatalogue(const IniFile& operators, const IniFile& gateways,
                                    const Catalogue& catalogue, std::string_view operatorsPath,
                                    std::string_view gatewaysPath) {
    std::vector<Finding> findings;
    checkOperators(operators, operatorsPath, catalogue, findings);
    checkGateways(gateways, gatewaysPath, catalogue, findings);
    return findings;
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
    return line.append(fromWindows1251(finding.text));
}

bool looksLikeUtf8(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
           isWellFormedUtf8(text);
}

} // namespace telvoro::cli
