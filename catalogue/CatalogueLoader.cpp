#include "catalogue/CatalogueLoader.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/LoaderReport.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace telvoro {
namespace {

using namespace schema;
using loader::FileReport;
using loader::KeyReport;

// The integer rule of every integer key: the number read, or `fallback` when the key is
// missing or its value does not convert.
std::int32_t readNumber(const IniFile::Keys& section, const IniFile::Name& key,
                        std::int32_t fallback, const KeyReport& report) {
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

// The text rule: the value, or `fallback` when the key is missing; a key present with nothing
// after its "=" is empty, not the default, as the profile functions read it. Returns whether
// the key is there.
template <std::size_t Width>
bool readText(const IniFile::Keys& section, const IniFile::Name& key, std::string_view fallback,
              BoundedText<Width>& field, const KeyReport& report) {
    const auto value = section.find(key);
    field = value ? value->text : fallback;
    if (value) {
        report.text(key.text(), *value, Width, field.view());
    }
    return value.has_value();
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
    if (number < key.least) {
        report(key.key.text(), finding::BelowLeast{number, key.least, key.fallback});
    }
}

template <typename Record>
void readKey(const Port<Record>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    const std::int32_t number = readNumber(section, key.key, key.fallback, report);
    const auto port = static_cast<std::uint16_t>(number);
    record.*key.field = port;
    if (port != number) {
        report(key.key.text(), finding::HighBitsLost{number, port});
    }
}

template <typename Record>
void readKey(const OnOff<Record>& key, const IniFile::Keys& section, Record& record,
             const KeyReport& report) {
    const auto value = section.find(key.key);
    if (value) {
        report.zeroCuts(key.key.text(), *value);
    }
    record.*key.field = readSwitch(value ? value->text : std::string_view());
}

// The entries beyond the count are left as they are: empty, in a record that starts so.
template <typename Record, std::size_t Width, std::size_t Capacity>
void readKey(const NumberedList<Record, Width, Capacity>& list, const IniFile::Keys& section,
             Record& record, const KeyReport& report) {
    constexpr auto kCapacity = static_cast<std::int32_t>(Capacity);
    const std::int32_t count = readNumber(section, list.countKey, list.countFallback, report);
    const std::int32_t stored = std::min(count, kCapacity);
    record.*list.count = stored;
    const auto& keys = *list.keys;
    if (count > kCapacity) {
        report(list.countKey.text(),
               finding::CountAboveCapacity{count, Capacity, keys[Capacity].text()});
    }
    if (count < 0) {
        report(list.countKey.text(), finding::NegativeCount{count});
    }
    auto& entries = record.*list.entries;
    for (std::int32_t n = 1; n <= stored; ++n) {
        const IniFile::Name& key = keys[static_cast<std::size_t>(n)];
        if (!readText(section, key, "", entries[static_cast<std::size_t>(n - 1)], report)) {
            const bool countGiven = section.find(list.countKey).has_value();
            report(key.text(), finding::NumberedMissing{static_cast<std::size_t>(n),
                                                        list.countKey.text(), count, countGiven});
        }
    }
}

// The rules that need every key read first.
template <typename Record>
void finishKey(const Port<Record>& key, const IniFile::Keys& section, Record& record) {
    if ((record.*key.switchField).on() && !section.find(key.key)) {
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

// The keys that no one asks for, which only a listener hears of.
template <typename Record, std::size_t Width, std::size_t Capacity>
void reportUnasked(const NumberedList<Record, Width, Capacity>& list, const IniFile::Keys& section,
                   const KeyReport& report) {
    report.unasked(section, list.keys->word(), list.countKey.text(),
                   readNumber(section, list.countKey, list.countFallback, {}),
                   section.find(list.countKey).has_value());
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
    if (report.listening()) {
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

// The first 200 listed sections become records; later ones are left out.
template <typename Table>
void loadTable(const TableFile& source, std::vector<std::string>& names, Table& table,
               LoaderObserver* observer) {
    using Record = typename decltype(table.records)::value_type;
    const IniFile& ini = source.ini;
    ini.readSections(names);
    const std::size_t count = std::min(names.size(), table.records.size());
    // Nothing of an earlier load stays: each record is emptied as it is filled, below, and so
    // are those that the last load used beyond this one's count. The rest were never filled.
    // Emptying the whole table first would write all of it cold, which catalogue_bench shows
    // in a load, and make the storage of 400 records resident however few are in use.
    const auto records = table.records.begin();
    std::fill(records + static_cast<std::ptrdiff_t>(count),
              records + static_cast<std::ptrdiff_t>(std::max(count, table.inUse().size())),
              Record{});
    table.count = static_cast<std::int32_t>(count);
    std::optional<FileReport> report;
    if (observer != nullptr) {
        report.emplace(*observer, source.file, ini);
        report->fileFindings(source.askedName);
    }
    // The record that first read each section. Records whose names lead to one section read
    // the same keys, so a later one copies that record rather than making the section's key
    // table again, which for a large section would cost each time.
    constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> readBy(ini.sectionCount(), kUnread);
    for (std::size_t i = 0; i < count; ++i) {
        Record& record = table.records[i];
        record = Record{};
        record.*RecordSchema<Record>::name = names[i];
        // lookups go to the name as stored, cut to its field
        const std::string_view stored = (record.*RecordSchema<Record>::name).view();
        const IniFile::Section section = ini.section(stored);
        const bool readBefore = section.exists() && readBy[section.position()] != kUnread;
        const KeyReport keys =
            report ? report->recordFindings(i, names[i], stored, section, readBefore) : KeyReport{};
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
            report->recordRead(i, section, keys.listening());
        }
    }
    if (report) {
        report->leftOut(names.size(), table.records.size());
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
