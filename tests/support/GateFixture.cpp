#include "GateFixture.h"

#include "catalogue/CatalogueLoader.h"
#include "catalogue/IniFile.h"

#include <memory>

namespace telvoro::testing {

std::string keyLines(std::initializer_list<std::string_view> keys, std::string_view lineEnd) {
    std::string lines;
    for (const std::string_view key : keys) {
        lines.append(key).append(lineEnd);
    }
    return lines;
}

std::string gateSection(std::string_view name, std::initializer_list<std::string_view> keys,
                        std::string_view lineEnd) {
    std::string section = "[";
    section.append(name).append("]").append(lineEnd);
    return section + keyLines(keys, lineEnd);
}

std::string loopbackGateSection(std::string_view name, std::uint16_t port,
                                std::initializer_list<std::string_view> keys,
                                std::string_view lineEnd) {
    return gateSection(name, {"host=127.0.0.1", "port=" + std::to_string(port)}, lineEnd) +
           keyLines(keys, lineEnd);
}

std::string formGateSection(std::string_view name, std::uint16_t port,
                            std::initializer_list<std::string_view> more) {
    return loopbackGateSection(
               name, port,
               {"path=/sms", "numberfield=phone", "textfield=text", "encoding=CP1251"}) +
           keyLines(more);
}

std::string workedGateOneSection(std::string_view name) {
    return gateSection(name, {"host=gatehost", "path=/sms/send", "numberfield=to", "textfield=body",
                              "encoding=KOI8R"});
}

Gateway loadedGate(std::string_view section) {
    const auto catalogue = std::make_unique<Catalogue>();
    fillCatalogue(IniFile::fromBytes(""), IniFile::fromBytes(std::string(section)), *catalogue);
    return catalogue->gateways.records[0];
}

Gateway formGate(std::string_view name, std::uint16_t port) {
    return loadedGate(formGateSection(name, port));
}

} // namespace telvoro::testing
