// Feeds arbitrary bytes to the profile-file reader and the catalogue loader. The input is
// split at its first "\x01\x02" into the two catalogues. Besides running under the
// sanitizers, every lookup the loader could make is checked against a plain re-reading of
// the file, line by line, the way the Windows profile functions scan it for every key; every
// field of every record the loader fills is what the schema's rule makes of the re-reading's
// value; the loader fills the same tables whether an observer listens or not, and every
// value cut it reports has the length that the re-reading finds.
#include "catalogue/CatalogueLoader.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniFile.h"
#include "catalogue/IniWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using telvoro::IniFile;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && blank(s[b])) {
        ++b;
    }
    while (e > b && blank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

std::string_view cstr(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

unsigned char fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 32;
    }
    if (c >= 0xC0 && c <= 0xDF) {
        return c + 32;
    }
    switch (c) {
    case 0x80:
        return 0x90;
    case 0x81:
        return 0x83;
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8D:
        return 0x9D;
    case 0x8E:
        return 0x9E;
    case 0x8F:
        return 0x9F;
    case 0xA1:
        return 0xA2;
    case 0xA3:
        return 0xBC;
    case 0xA5:
        return 0xB4;
    case 0xA8:
        return 0xB8;
    case 0xAA:
        return 0xBA;
    case 0xAF:
        return 0xBF;
    case 0xB2:
        return 0xB3;
    case 0xBD:
        return 0xBE;
    default:
        return c;
    }
}

bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// The section name of a header line, or nullopt for any other line.
std::optional<std::string_view> header(std::string_view line) {
    line = trim(line);
    const auto close = line.rfind(']');
    if (line.empty() || line[0] != '[' || close == std::string_view::npos || close == 0) {
        return std::nullopt;
    }
    return cstr(trim(line.substr(1, close - 1)));
}

// What a lookup should give before the cut to 2,047 characters, found by scanning the whole
// text for this one key.
std::optional<std::string_view> reference(const std::vector<std::string_view>& text,
                                          std::string_view section, std::string_view key) {
    bool seenSection = false;
    bool inside = false;
    for (const std::string_view raw : text) {
        if (const auto name = header(raw)) {
            if (inside) {
                return std::nullopt; // only the first section of the name counts
            }
            inside = !seenSection && !name->empty() && same(*name, section);
            seenSection = seenSection || inside;
            continue;
        }
        if (!inside) {
            continue;
        }
        const std::string_view line = trim(raw);
        const auto equals = line.find('=');
        if (line.empty() || !same(cstr(trim(line.substr(0, equals))), key)) {
            continue;
        }
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view value = cstr(trim(line.substr(equals + 1)));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
            value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void checkReader(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE")) {
        return; // converted first; the conversion has its own tests
    }
    const IniFile ini = IniFile::fromBytes(std::string(text));
    std::vector<std::string> sections;
    ini.readSections(sections);
    // the names in file order, through a buffer of 16,384 bytes: name, zero, ..., zero
    std::vector<std::string> expected;
    std::size_t used = 0;
    for (const std::string_view raw : lines(text)) {
        const auto name = header(raw);
        if (!name || name->empty()) {
            continue;
        }
        if (used + name->size() + 1 >= 16383) {
            if (16383 - used > 1) {
                expected.emplace_back(name->substr(0, 16383 - used - 1));
            }
            break;
        }
        expected.emplace_back(*name);
        used += name->size() + 1;
    }
    check(sections == expected);

    // every key line of the input, looked up in every listed section; the re-reading is
    // quadratic, so only for inputs small enough to keep the fuzzer fast
    const auto all = lines(text);
    if (all.size() > 256) {
        return;
    }
    for (const std::string& section : sections) {
        const IniFile::Keys keys = ini.section(section).keys();
        for (const std::string_view raw : all) {
            const std::string_view key = cstr(trim(trim(raw).substr(0, trim(raw).find('='))));
            if (key.empty() || header(raw)) {
                continue;
            }
            const auto referenced = reference(all, section, key);
            check(keys.lookup(key) ==
                  (referenced ? std::optional(referenced->substr(0, 2047)) : std::nullopt));
        }
    }
}

// Whether the loader's tables can be checked against the re-reading of `text`: converted
// files have their own tests, and the re-reading is quadratic.
bool checkable(std::string_view text, const std::vector<std::string_view>& lines) {
    return !text.starts_with("\xEF\xBB\xBF") && !text.starts_with("\xFF\xFE") &&
           lines.size() <= 256;
}

// Checks each value cut the loader reports against the plain re-reading of its file: the
// length it reports is the value's whole length as the file has it.
class CutChecker : public telvoro::LoaderObserver {
public:
    CutChecker(std::string_view operators, std::string_view gateways)
        : m_files{lines(operators), lines(gateways)}, m_checkable{checkable(operators, m_files[0]),
                                                                  checkable(gateways, m_files[1])} {
    }

    void found(const telvoro::Finding& finding) override {
        const auto* cut = std::get_if<telvoro::finding::ValueCut>(&finding.kind);
        const auto file = static_cast<std::size_t>(finding.file);
        if (cut == nullptr || !m_checkable[file]) {
            return;
        }
        const auto value = reference(m_files[file], finding.section, finding.key);
        check(value && value->size() == cut->length && cut->length > cut->width &&
              value->substr(0, cut->width) == cut->kept);
    }

private:
    std::vector<std::string_view> m_files[2];
    bool m_checkable[2];
};

// Checks one record, key by key of its schema, against what the re-reading finds in the
// section its stored name leads to, each key's rule applied by hand.
template <typename Record>
class RecordCheck {
public:
    RecordCheck(const std::vector<std::string_view>& lines, const Record& record)
        : m_lines(lines), m_record(record),
          m_section((record.*telvoro::schema::RecordSchema<Record>::name).view()) {}

    template <std::size_t Width>
    void operator()(const telvoro::schema::Text<Record, Width>& key) const {
        text(key.key.text(), key.fallback, m_record.*key.field);
    }
    template <std::size_t Width, std::size_t SourceWidth>
    void operator()(const telvoro::schema::TextOrField<Record, Width, SourceWidth>& key) const {
        text(key.key.text(), (m_record.*key.fallbackField).view(), m_record.*key.field);
    }
    void operator()(const telvoro::schema::Integer<Record>& key) const {
        const std::int32_t read = number(key.key.text(), key.fallback);
        check(m_record.*key.field == (read < key.least ? key.fallback : read));
    }
    void operator()(const telvoro::schema::Port<Record>& key) const {
        const auto port = static_cast<std::uint16_t>(number(key.key.text(), key.fallback));
        const bool switched = (m_record.*key.switchField).on() && !value(key.key.text());
        check(m_record.*key.field == (switched ? key.switchedFallback : port));
    }
    void operator()(const telvoro::schema::OnOff<Record>& key) const {
        const telvoro::Switch expected =
            telvoro::schema::readSwitch(value(key.key.text()).value_or(""));
        const telvoro::Switch& stored = m_record.*key.field;
        check(stored.state == expected.state && stored.text.view() == expected.text.view());
    }
    template <std::size_t Width, std::size_t Capacity>
    void operator()(const telvoro::schema::NumberedList<Record, Width, Capacity>& list) const {
        const std::int32_t count = number(list.countKey.text(), list.countFallback);
        const std::int32_t stored = std::min(count, static_cast<std::int32_t>(Capacity));
        check(m_record.*list.count == stored);
        const auto& entries = m_record.*list.entries;
        for (std::size_t n = 1; n <= Capacity; ++n) {
            const std::string_view entry = entries[n - 1].view();
            if (static_cast<std::int32_t>(n) > stored) {
                check(entry.empty());
                continue;
            }
            const std::string key = std::string(list.keys->word()) + std::to_string(n);
            check(entry == value(key).value_or("").substr(0, Width));
        }
    }

private:
    std::optional<std::string_view> value(std::string_view key) const {
        const auto found = reference(m_lines, m_section, key);
        return found ? std::optional(found->substr(0, 2047)) : std::nullopt;
    }
    template <std::size_t Width>
    void text(std::string_view key, std::string_view fallback,
              const telvoro::BoundedText<Width>& stored) const {
        check(stored.view() == value(key).value_or(fallback).substr(0, Width));
    }
    std::int32_t number(std::string_view key, std::int32_t fallback) const {
        const auto found = value(key);
        return found ? telvoro::parseProfileInteger(*found).value_or(fallback) : fallback;
    }

    const std::vector<std::string_view>& m_lines;
    const Record& m_record;
    std::string_view m_section;
};

template <typename Record>
void checkRecords(std::string_view text, std::span<const Record> records) {
    const auto all = lines(text);
    if (!checkable(text, all)) {
        return;
    }
    for (const Record& record : records) {
        telvoro::schema::forEachKey<Record>(RecordCheck<Record>(all, record));
    }
}

std::string tables(const telvoro::Catalogue& catalogue) {
    std::string text;
    for (const auto& record : catalogue.operators.inUse()) {
        text += telvoro::toIniText(record);
    }
    for (const auto& record : catalogue.gateways.inUse()) {
        text += telvoro::toIniText(record);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\x01\x02");
    const std::string_view operators = input.substr(0, split);
    const std::string_view gateways =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 2);

    checkReader(operators);

    static telvoro::Catalogue catalogue;
    const IniFile operatorsFile = IniFile::fromBytes(std::string(operators));
    const IniFile gatewaysFile = IniFile::fromBytes(std::string(gateways));
    CutChecker observer(operators, gateways);
    telvoro::fillCatalogue(operatorsFile, gatewaysFile, catalogue, &observer);
    const std::string observed = tables(catalogue);
    telvoro::fillCatalogue(operatorsFile, gatewaysFile, catalogue);
    check(tables(catalogue) == observed);
    checkRecords(operators, catalogue.operators.inUse());
    checkRecords(gateways, catalogue.gateways.inUse());
    check(catalogue.operators.count >= 0 && catalogue.operators.count <= 200);
    check(catalogue.gateways.count >= 0 && catalogue.gateways.count <= 200);
    for (const auto& record : catalogue.operators.inUse()) {
        check(record.prefixescount <= 100 && record.supportedgatescount <= 20);
        check(record.name.view().find('\0') == std::string_view::npos);
    }
    return 0;
}
