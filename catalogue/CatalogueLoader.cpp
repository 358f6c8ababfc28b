#include "catalogue/CatalogueLoader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

namespace telvoro {
namespace {

// The names of the numbered keys, "prefix_1" to "prefix_100" and "gate_1" to "gate_20":
// decimal, without leading zeros. Built once, since loading asks for each of them 200 times.
template <std::size_t Count>
class NumberedKeys {
public:
    explicit NumberedKeys(std::string_view word) {
        for (std::size_t n = 1; n <= Count; ++n) {
            m_names[n - 1] = std::string(word) + std::to_string(n);
        }
    }
    // The key for entry `n`, counted from 1.
    [[nodiscard]] std::string_view operator[](std::int32_t n) const { return m_names[n - 1]; }

private:
    std::array<std::string, Count> m_names;
};

const NumberedKeys<kMaxPrefixes>& prefixKeys() {
    static const NumberedKeys<kMaxPrefixes> keys("prefix_");
    return keys;
}

const NumberedKeys<kMaxOperatorGates>& gateKeys() {
    static const NumberedKeys<kMaxOperatorGates> keys("gate_");
    return keys;
}

constexpr std::int32_t kDefaultTimeout = 30;

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void loadOperator(const IniFile& ini, std::string_view sectionName, Operator& record) {
    record.name = sectionName;
    IniFile::Section section = ini.section(record.name.view()); // lookups go to the cut name
    record.prefixescount = std::min<std::int32_t>(section.readInteger("prefixescount", 1),
                                                  static_cast<std::int32_t>(kMaxPrefixes));
    for (std::int32_t n = 1; n <= record.prefixescount; ++n) {
        record.prefixes[n - 1] = section.readString(prefixKeys()[n], "");
    }
    record.supportedgatescount =
        std::min<std::int32_t>(section.readInteger("supportedgatescount", 1),
                               static_cast<std::int32_t>(kMaxOperatorGates));
    for (std::int32_t n = 1; n <= record.supportedgatescount; ++n) {
        record.gates[n - 1] = section.readString(gateKeys()[n], "");
    }
}

void loadGateway(const IniFile& ini, std::string_view sectionName, Gateway& record) {
    record.name = sectionName;
    IniFile::Section section = ini.section(record.name.view());
    const auto text = [&](std::string_view key, std::string_view fallback) {
        return section.readString(key, fallback);
    };
    record.host = text("host", "");
    // the low 16 bits of whatever was read: 65616 gives 80 and -1 gives 65535
    record.port = static_cast<std::uint16_t>(section.readInteger("port", 80));
    record.referer = text("referer", record.host.view());
    record.path = text("path", "");
    record.method = text("method", "POST");
    record.russian = text("russian", "");
    record.flash = text("flash", "");
    record.numberfield = text("numberfield", "phone");
    record.textfield = text("textfield", "");
    record.submitname = text("submitname", "SEND");
    record.submitvalue = text("submitvalue", "SEND");
    record.encoding = text("encoding", "Win1251");
    record.replystring = text("replystring", "");
    record.aditionalfields = text("aditionalfields", "");
    record.deletefirst = section.readInteger("deletefirst", 0);
    record.contenttype = text("contenttype", "application/octet-stream");
    record.hostheader = section.readInteger("hostheader", 0);
    record.tls = section.readInteger("tls", 0);
    record.cafile = text("cafile", "");
    record.timeout = section.readInteger("timeout", kDefaultTimeout);
    // "a value below 1 reads as 30": a gate must never wait for nothing or for ever
    if (record.timeout < 1) {
        record.timeout = kDefaultTimeout;
    }
    // HTTPS has its own well-known port
    if (record.tls != 0 && !section.lookup("port")) {
        record.port = 443;
    }
}

// The first 200 listed sections become records; later ones are left out.
template <typename Table, typename LoadOne>
void loadTable(const IniFile& ini, std::vector<std::string>& sections, Table& table,
               LoadOne loadOne) {
    ini.readSections(sections);
    const std::size_t count = std::min(sections.size(), table.records.size());
    table.count = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        loadOne(ini, sections[i], table.records[i]);
    }
}

template <typename Table>
void emptyTable(Table& table) {
    using Record = typename decltype(table.records)::value_type;
    std::fill_n(table.records.begin(), table.inUse().size(), Record{});
    table.count = 0;
}

} // namespace

std::string missingFileMessage(std::string_view directory, std::string_view file) {
    std::string message = "ERROR! File: ";
    message.append(directory).append(file).append(" not found");
    return message;
}

void fillCatalogue(const IniFile& operators, const IniFile& gateways, Catalogue& catalogue) {
    // Only loading writes the tables, and only records below the count, so emptying those
    // empties the tables.
    emptyTable(catalogue.operators);
    emptyTable(catalogue.gateways);

    std::vector<std::string> sections;
    loadTable(operators, sections, catalogue.operators, loadOperator);
    loadTable(gateways, sections, catalogue.gateways, loadGateway);
}

void loadCatalogue(std::string_view directory, Catalogue& catalogue, LoaderHost& host) {
    const std::string operatorsPath = std::string(directory).append(kOperatorCatalogueFile);
    const std::string gatewaysPath = std::string(directory).append(kGatewayCatalogueFile);
    for (const auto& [path, file] : {std::pair{&operatorsPath, kOperatorCatalogueFile},
                                     std::pair{&gatewaysPath, kGatewayCatalogueFile}}) {
        if (!isFile(*path)) {
            host.showMissingFile(missingFileMessage(directory, file));
            host.requestEnd();
        }
    }

    fillCatalogue(IniFile::open(operatorsPath), IniFile::open(gatewaysPath), catalogue);
}

std::string programDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return executable.parent_path().string() + "/";
}

} // namespace telvoro
