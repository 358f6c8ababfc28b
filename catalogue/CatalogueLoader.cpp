#include "catalogue/CatalogueLoader.h"

#include "catalogue/IniFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

namespace telvoro {
namespace {

// "prefix_" or "gate_" and N in decimal without leading zeros, built without allocating.
class NumberedKey {
public:
    NumberedKey(std::string_view word, std::int32_t number) {
        char* end = std::copy(word.begin(), word.end(), m_chars.data());
        m_length = static_cast<std::size_t>(
            std::to_chars(end, m_chars.data() + m_chars.size(), number).ptr - m_chars.data());
    }
    [[nodiscard]] std::string_view view() const noexcept { return {m_chars.data(), m_length}; }

private:
    std::array<char, 32> m_chars{};
    std::size_t m_length = 0;
};

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void loadOperator(const IniFile& ini, std::string_view section, Operator& record) {
    record.name = section;
    const std::string_view name = record.name.view(); // lookups go to the cut name
    record.prefixescount = std::min<std::int32_t>(
        ini.readInteger(name, "prefixescount", 1), static_cast<std::int32_t>(kMaxPrefixes));
    for (std::int32_t n = 1; n <= record.prefixescount; ++n) {
        record.prefixes[n - 1] = ini.readString(name, NumberedKey("prefix_", n).view(), "");
    }
    record.supportedgatescount =
        std::min<std::int32_t>(ini.readInteger(name, "supportedgatescount", 1),
                               static_cast<std::int32_t>(kMaxOperatorGates));
    for (std::int32_t n = 1; n <= record.supportedgatescount; ++n) {
        record.gates[n - 1] = ini.readString(name, NumberedKey("gate_", n).view(), "");
    }
}

void loadGateway(const IniFile& ini, std::string_view section, Gateway& record) {
    record.name = section;
    const std::string_view name = record.name.view();
    const auto text = [&](std::string_view key, std::string_view fallback) {
        return ini.readString(name, key, fallback);
    };
    record.host = text("host", "");
    // the low 16 bits of whatever was read: 65616 gives 80 and -1 gives 65535
    record.port = static_cast<std::uint16_t>(ini.readInteger(name, "port", 80));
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
    record.deletefirst = ini.readInteger(name, "deletefirst", 0);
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

} // namespace

std::string missingFileMessage(std::string_view directory, std::string_view file) {
    std::string message = "ERROR! File: ";
    message.append(directory).append(file).append(" not found");
    return message;
}

void loadCatalogue(std::string_view directory, Catalogue& catalogue, LoaderHost& host) {
    for (auto& record : catalogue.operators.records) {
        record = Operator{};
    }
    for (auto& record : catalogue.gateways.records) {
        record = Gateway{};
    }
    catalogue.operators.count = 0;
    catalogue.gateways.count = 0;

    const std::string operatorsPath = std::string(directory).append(kOperatorCatalogueFile);
    const std::string gatewaysPath = std::string(directory).append(kGatewayCatalogueFile);
    for (const auto& [path, file] : {std::pair{&operatorsPath, kOperatorCatalogueFile},
                                     std::pair{&gatewaysPath, kGatewayCatalogueFile}}) {
        if (!isFile(*path)) {
            host.showMissingFile(missingFileMessage(directory, file));
            host.requestEnd();
        }
    }

    const IniFile operators = IniFile::open(operatorsPath);
    const IniFile gateways = IniFile::open(gatewaysPath);
    std::vector<std::string> sections;
    loadTable(operators, sections, catalogue.operators, loadOperator);
    loadTable(gateways, sections, catalogue.gateways, loadGateway);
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
