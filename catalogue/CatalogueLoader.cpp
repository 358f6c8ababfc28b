#include "catalogue/CatalogueLoader.h"

#include "catalogue/CatalogueSchema.h"
#include "cyrcoder/TextBytes.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace telvoro {
namespace {

using namespace schema;
using finding::CutAtZero;

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Whether `text` holds a byte from 0x80 up and is well-formed UTF-8 throughout: what text
// saved as UTF-8 looks like once it is read as Windows-1251. Cyrillic written in
// Windows-1251 practically never passes, since its letters from 0xC0 up would all have to be
// followed by bytes from 0x80 to 0xBF.
bool looksLikeUtf8(std::string_view text) noexcept {
    return std::ranges::any_of(text,
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
           isWellFormedUtf8(text);
}

// One file's findings, on their way to the observer.
class Reporter {
public:
    Reporter(LoaderObserver& observer, CatalogueFile file, const IniFile& ini)
        : m_observer(observer), m_file(file), m_ini(ini) {}

    void found(std::size_t position, std::string_view section, std::string_view key,
               FindingKind kind) const {
        m_observer.found(Finding{m_file, m_ini.path(), position, section, key, kind});
    }
    void read(std::size_t record, const IniFile::Section& keys, bool firstRead) const {
        RecordSource read{.file = m_file,
                          .path = m_ini.path(),
                          .record = record,
                          .section = m_ini.header(record).name,
                          .firstRead = firstRead};
        if (keys.exists()) {
            read.keysPosition = keys.position();
            read.keysSection = m_ini.header(keys.position()).name;
        }
        m_observer.read(read);
    }
    [[nodiscard]] const IniFile& ini() const noexcept { return m_ini; }

private:
    LoaderObserver& m_observer;
    CatalogueFile m_file;
    const IniFile& m_ini;
};

// Where the findings of one record's keys go: to the section they are read from, the first
// time a record reads it; nowhere when nobody listens or the section was heard of before.
class KeyReport {
public:
    KeyReport() = default;
    KeyReport(const Reporter& reporter, std::size_t position)
        : m_reporter(&reporter), m_position(position),
          m_section(reporter.ini().header(position).name) {}

    explicit operator bool() const noexcept { return m_reporter != nullptr; }
    void operator()(std::string_view key, FindingKind kind) const {
        m_reporter->found(m_position, m_section, key, kind);
    }

    // What a value of the file lost on its way: a name or value cut at a zero byte.
    void zeroCuts(std::string_view key, const IniFile::Value& value) const {
        if (value.nameCutAtZero) {
            (*this)(key, CutAtZero{CutAtZero::Part::keyName, key.size()});
        }
        if (value.cutAtZero) {
            (*this)(key, CutAtZero{CutAtZero::Part::value, value.length});
        }
    }
    // A text value as stored in a field of `width` (`stored`): cut, or UTF-8 in disguise.
    void text(std::string_view key, const IniFile::Value& value, std::size_t width,
              std::string_view stored) const {
        zeroCuts(key, value);
        if (value.length > width) {
            (*this)(key, finding::ValueCut{value.length, width, stored});
        }
        if (m_reporter->ini().encoding() == IniFile::Encoding::windows1251 &&
            looksLikeUtf8(value.text)) {
            (*this)(key, finding::Utf8Text{});
        }
    }

private:
    const Reporter* m_reporter = nullptr;
    std::size_t m_position = 0;
    std::string_view m_section;
};

// The integer rule of every integer key: the number read, or `fallback` when the key is
// missing or its value does not convert.
std::int32_t readNumber(const IniFile::Keys& section, const IniFile::Name& key,
                        std::int32_t fallback, const KeyReport& report) {
    if (!report) {
        return section.readInteger(key, fallback);
    }
    const auto value = section.find(key);
    if (!value) {
        return fallback;
    }
    report.zeroCuts(key.text(), *value);
    const auto number = parseProfileInteger(value->text);
    if (!number) {
        report(key.text(), finding::NotANumber{value->text, fallback});
    }
    return number.value_or(fallback);
}

// The text rule: the value, or `fallback` when the key is missing.
template <std::size_t Width>
void readText(const IniFile::Keys& section, const IniFile::Name& key, std::string_view fallback,
              BoundedText<Width>& field, const KeyReport& report) {
    if (!report) {
        field = section.readString(key, fallback);
        return;
    }
    const auto value = section.find(key);
    field = value ? value->text : fallback;
    if (value) {
        report.text(key.text(), *value, Width, field.view());
    }
}

// -- one function per kind of key in the schema

template <typename Record, std::size_t Width>
void readKey(const Text<Record, Width>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    readText(section, key.key, key.fallback, record.*key.field, report);
}

template <typename Record, std::size_t Width, std::size_t SourceWidth>
void readKey(const TextOrField<Record, Width, SourceWidth>& key, const IniFile::Keys& section,
             Record& record, const KeyReport& report) {
    readText(section, key.key, (record.*key.fallbackField).view(), record.*key.field, report);
}

template <typename Record>
void readKey(const Integer<Record>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    const std::int32_t number = readNumber(section, key.key, key.fallback, report);
    record.*key.field = number < key.least ? key.fallback : number;
    if (report && number < key.least) {
        report(key.key.text(), finding::BelowLeast{number, key.least, key.fallback});
    }
}

template <typename Record>
void readKey(const Port<Record>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    const std::int32_t number = readNumber(section, key.key, key.fallback, report);
    const auto port = static_cast<std::uint16_t>(number);
    record.*key.field = port;
    if (report && port != number) {
        report(key.key.text(), finding::HighBitsLost{number, port});
    }
}

template <typename Record>
void readKey(const OnOff<Record>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    const auto value = section.find(key.key);
    if (report && value) {
        report.zeroCuts(key.key.text(), *value);
    }
    record.*key.field = readSwitch(value ? value->text : std::string_view());
}

template <typename Record, std::size_t Width, std::size_t Capacity>
void readKey(const NumberedList<Record, Width, Capacity>& list, const IniFile::Keys& section,
             Record& record, const KeyReport& report) {
    constexpr auto kCapacity = static_cast<std::int32_t>(Capacity);
    const std::int32_t count = readNumber(section, list.countKey, list.countFallback, report);
    const std::int32_t stored = std::min(count, kCapacity);
    record.*list.count = stored;
    const auto& keys = *list.keys;
    if (report && count > kCapacity) {
        report(list.countKey.text(),
               finding::CountAboveCapacity{count, Capacity, keys[Capacity].text()});
    }
    if (report && count < 0) {
        report(list.countKey.text(), finding::NegativeCount{count});
    }
    const bool countGiven = report && section.lookup(list.countKey);
    auto& entries = record.*list.entries;
    for (std::int32_t n = 1; n <= stored; ++n) {
        const IniFile::Name& key = keys[static_cast<std::size_t>(n)];
        readText(section, key, "", entries[static_cast<std::size_t>(n - 1)], report);
        if (report && !section.lookup(key)) {
            report(key.text(), finding::NumberedMissing{static_cast<std::size_t>(n),
                                                        list.countKey.text(), count, countGiven});
        }
    }
    for (auto n = static_cast<std::size_t>(std::max(stored, 0)); n < Capacity; ++n) {
        if (!entries[n].empty()) {
            entries[n] = std::string_view();
        }
    }
}

// The rules that need every key read first.
template <typename Record>
void finishKey(const Port<Record>& key, const IniFile::Keys& section, Record& record) {
    if ((record.*key.switchField).on() && !section.lookup(key.key)) {
        record.*key.field = key.switchedFallback;
    }
}

template <typename Record, std::size_t Width>
void finishKey(const DerivedText<Record, Width>& key, const IniFile::Keys& section,
               Record& record) {
    if (!section.lookup(key.key)) {
        record.*key.field = key.fallbackOf(record);
    }
}

template <typename Key, typename Record>
void finishKey(const Key&, const IniFile::Keys&, Record&) {}

// -- the keys no one asks for

// The number of a key spelt `word` and decimal digits, when `key` is one; a number too large
// for any count reads as the largest.
struct NumberedKey {
    std::uint64_t number;
    bool leadingZero;
};

std::optional<NumberedKey> numberedKey(std::string_view key, std::string_view word) {
    if (key.size() <= word.size() || !sameProfileName(key.substr(0, word.size()), word)) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(word.size());
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const bool fits =
        std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc{};
    return NumberedKey{fits ? number : UINT64_MAX, digits.front() == '0'};
}

// Numbered keys with a value that the loader never asks for: a leading zero, or a number
// beyond the count as read. Keys beyond the capacity but within the count are told by the
// count's own finding.
template <typename Record, std::size_t Width, std::size_t Capacity>
void reportUnasked(const NumberedList<Record, Width, Capacity>& list, const IniFile::Keys& section,
                   const KeyReport& report) {
    const std::int32_t count = section.readInteger(list.countKey, list.countFallback);
    const bool countGiven = section.lookup(list.countKey).has_value();
    for (const std::string_view key : section.keyNames()) {
        const auto numbered = numberedKey(key, list.keys->word());
        if (!numbered || !section.lookup(key)) {
            continue;
        }
        if (numbered->leadingZero) {
            report(key, finding::LeadingZero{});
        } else if (count < 0 || numbered->number > static_cast<std::uint64_t>(count)) {
            report(key, finding::BeyondCount{list.countKey.text(), count, countGiven});
        }
    }
}

template <typename Key>
void reportUnasked(const Key&, const IniFile::Keys&, const KeyReport&) {}

// Keys with a value that no entry of the table bears.
template <typename Record>
void reportUnknown(const IniFile::Keys& section, const KeyReport& report) {
    for (const std::string_view key : section.keyNames()) {
        if (!key.starts_with(';') && section.lookup(key) && !isKeyOfRecord<Record>(key)) {
            report(key, finding::UnknownKey{});
        }
    }
}

// -- records and tables

template <typename Record>
void loadRecord(Record& record, const IniFile::Keys& section, const KeyReport& report) {
    forEachKey<Record>([&](const auto& key) { readKey(key, section, record, report); });
    forEachKey<Record>([&](const auto& key) { finishKey(key, section, record); });
    if (report) {
        forEachKey<Record>([&](const auto& key) { reportUnasked(key, section, report); });
        reportUnknown<Record>(section, report);
    }
}

// Where the records of one table come from.
struct TableFile {
    const IniFile& ini;
    CatalogueFile file;
    std::string_view askedName; // when the file was found by this name in another letter case
};

// Record `i`'s section-level findings, and where the findings of its keys go: to the
// section they are read from when no earlier record read it, so that they come once.
template <typename Record>
KeyReport reportRecord(const Reporter& report, std::size_t i, std::string_view listed,
                       const Record& record, const IniFile::Section& section, bool readBefore) {
    const IniFile& ini = report.ini();
    const IniFile::Header header = ini.header(i);
    const std::string_view stored = (record.*RecordSchema<Record>::name).view();
    const auto found = [&](FindingKind kind) { report.found(i, header.name, {}, kind); };
    if (header.cutAtZero) {
        found(CutAtZero{CutAtZero::Part::sectionName, header.name.size()});
    }
    const bool cutByList = listed.size() < header.name.size();
    const bool cutToField = stored.size() < listed.size();
    if (cutByList) {
        found(finding::CutByList{IniFile::kSectionListBytes, listed,
                                 cutToField ? std::nullopt : std::optional(section.exists())});
    }
    if (ini.encoding() == IniFile::Encoding::windows1251 && looksLikeUtf8(listed)) {
        found(finding::Utf8Text{});
    }
    if (cutToField) {
        found(finding::NameCut{stored.size(), stored, section.exists()});
    } else if (!cutByList && section.exists() && section.position() != i) {
        found(finding::NameTaken{section.position()});
    }
    if (!section.exists() || readBefore) {
        return {};
    }
    return KeyReport(report, section.position());
}

// The findings of a whole file: the name it was found by, and how it was read.
void reportFile(const Reporter& report, std::string_view askedName) {
    if (!askedName.empty()) {
        report.found(0, {}, {}, finding::NameInOtherCase{askedName});
    }
    if (report.ini().encoding() == IniFile::Encoding::utf8) {
        report.found(0, {}, {}, finding::Utf8ByteOrderMark{});
    } else if (report.ini().encoding() == IniFile::Encoding::utf16le) {
        report.found(0, {}, {}, finding::Utf16ByteOrderMark{});
    }
}

// Every section that no record comes from: past the `listed` names, or past the `capacity`.
void reportLeftOut(const Reporter& report, std::size_t listed, std::size_t capacity) {
    for (std::size_t i = std::min(listed, capacity); i < report.ini().sectionCount(); ++i) {
        const std::string_view name = report.ini().header(i).name;
        if (i < listed || i >= capacity) {
            report.found(i, name, {}, finding::BeyondCapacity{capacity});
        } else {
            report.found(i, name, {}, finding::LostFromList{IniFile::kSectionListBytes});
        }
    }
}

// The first 200 listed sections become records; later ones are left out.
template <typename Table>
void loadTable(const TableFile& source, std::vector<std::string>& names, Table& table,
               LoaderObserver* observer) {
    using Record = typename decltype(table.records)::value_type;
    const IniFile& ini = source.ini;
    // Loading writes every field of the records in use but the list entries beyond their
    // counts, which it empties itself, so only the records that the last load used beyond
    // this one's count are left to empty.
    const std::size_t previous = table.inUse().size();
    ini.readSections(names);
    const std::size_t count = std::min(names.size(), table.records.size());
    table.count = static_cast<std::int32_t>(count);
    if (previous > count) {
        std::fill(table.records.begin() + static_cast<std::ptrdiff_t>(count),
                  table.records.begin() + static_cast<std::ptrdiff_t>(previous), Record{});
    }
    std::optional<Reporter> report;
    if (observer != nullptr) {
        report.emplace(*observer, source.file, ini);
        reportFile(*report, source.askedName);
    }
    // The record that first read each section. Records whose names lead to one section read
    // the same keys, so a later one copies that record rather than making the section's key
    // table again, which for a large section would cost each time.
    constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> readBy(ini.sectionCount(), kUnread);
    for (std::size_t i = 0; i < count; ++i) {
        Record& record = table.records[i];
        record.*RecordSchema<Record>::name = names[i];
        // lookups go to the name as stored, cut to its field
        const IniFile::Section section = ini.section((record.*RecordSchema<Record>::name).view());
        const bool readBefore = section.exists() && readBy[section.position()] != kUnread;
        const KeyReport keys =
            report ? reportRecord(*report, i, names[i], record, section, readBefore) : KeyReport{};
        if (readBefore) {
            record = table.records[readBy[section.position()]];
            record.*RecordSchema<Record>::name = names[i];
        } else {
            loadRecord(record, section.keys(), keys);
            if (section.exists()) {
                readBy[section.position()] = i;
            }
        }
        if (report) {
            report->read(i, section, static_cast<bool>(keys));
        }
    }
    if (report) {
        reportLeftOut(*report, names.size(), table.records.size());
    }
}

void fillTables(const TableFile& operators, const TableFile& gateways, Catalogue& catalogue,
                LoaderObserver* observer) {
    std::vector<std::string> sections;
    loadTable(operators, sections, catalogue.operators, observer);
    loadTable(gateways, sections, catalogue.gateways, observer);
}

// The catalogue `file` of `directory` as loading reads it: the missing-file or
// unreadable-file message through `host` when it cannot, and then an empty file.
IniFile openCatalogue(std::string_view directory, std::string_view file,
                      const std::optional<std::string>& name, LoaderFrontEnd& host) {
    if (!name) {
        host.showMissingFile(missingFileMessage(directory, file));
        host.requestEnd();
        return IniFile::fromBytes({});
    }
    const std::string path = std::string(directory).append(*name);
    try {
        return IniFile::open(path);
    } catch (const std::system_error& error) {
        host.showUnreadableFile(unreadableFileMessage(path, error.code().message()));
        host.requestEnd();
        return IniFile::fromBytes({});
    }
}

} // namespace

std::string missingFileMessage(std::string_view directory, std::string_view file) {
    std::string message = "ERROR! File: ";
    message.append(directory).append(file).append(" not found");
    return message;
}

std::string unreadableFileMessage(std::string_view path, std::string_view reason) {
    std::string message = "ERROR! File: ";
    message.append(path).append(" cannot be read: ").append(reason);
    return message;
}

std::optional<std::string> catalogueFileName(std::string_view directory, std::string_view file) {
    const std::filesystem::path folder(directory.empty() ? "." : directory);
    if (isFile(folder / file)) {
        return std::string(file);
    }
    std::optional<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (equalsIgnoringAsciiCase(name, file) && (!found || name < *found) &&
            isFile(entry.path())) {
            found = name;
        }
    }
    return found;
}

void fillCatalogue(const IniFile& operators, const IniFile& gateways, Catalogue& catalogue,
                   LoaderObserver* observer) {
    fillTables({operators, CatalogueFile::operators, {}}, {gateways, CatalogueFile::gateways, {}},
               catalogue, observer);
}

void loadCatalogue(std::string_view directory, Catalogue& catalogue, LoaderFrontEnd& host) {
    const auto operatorsName = catalogueFileName(directory, kOperatorCatalogueFile);
    const IniFile operators = openCatalogue(directory, kOperatorCatalogueFile, operatorsName, host);
    const auto gatewaysName = catalogueFileName(directory, kGatewayCatalogueFile);
    const IniFile gateways = openCatalogue(directory, kGatewayCatalogueFile, gatewaysName, host);
    const auto asked = [](const std::optional<std::string>& name, std::string_view file) {
        return name && *name != file ? file : std::string_view();
    };
    fillTables({operators, CatalogueFile::operators, asked(operatorsName, kOperatorCatalogueFile)},
               {gateways, CatalogueFile::gateways, asked(gatewaysName, kGatewayCatalogueFile)},
               catalogue, host.observer());
}

} // namespace telvoro
