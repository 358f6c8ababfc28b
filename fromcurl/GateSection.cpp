#include "fromcurl/GateSection.h"

#include "catalogue/CatalogueLoader.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniWriter.h"
#include "cyrcoder/Windows1251.h"
#include "fromcurl/ExampleError.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace telvoro::fromcurl {
namespace {

using namespace schema;

// The width of `key`'s field in the catalogue, in bytes; nullopt for a number or a switch.
std::optional<std::size_t> widthOf(std::string_view key) {
    std::optional<std::size_t> width;
    forEachKey<Gateway>([&](const auto& entry) {
        if constexpr (requires { entry.entries; }) {
            using Entries = std::remove_cvref_t<decltype(std::declval<Gateway&>().*entry.entries)>;
            if (isKeyOf(entry, key) && !sameProfileName(entry.countKey.text(), key)) {
                width = Entries::value_type::capacity;
            }
        } else if constexpr (requires { (std::declval<Gateway&>().*entry.field).capacity; }) {
            using Field = std::remove_cvref_t<decltype(std::declval<Gateway&>().*entry.field)>;
            if (isKeyOf(entry, key)) {
                width = Field::capacity;
            }
        }
    });
    return width;
}

// Every key name of the gate's schema in its order, a numbered list's count before its
// entries, as far as `keys` has them.
std::vector<std::string> schemaOrder(const std::vector<GateKey>& keys) {
    std::vector<std::string> names;
    const auto given = [&](std::string_view name) {
        return std::ranges::any_of(keys, [&](const GateKey& k) { return k.key == name; });
    };
    forEachKey<Gateway>([&](const auto& entry) {
        if constexpr (requires { entry.entries; }) {
            names.emplace_back(entry.countKey.text());
            for (std::size_t n = 1; given(std::string(entry.keys->word()) + std::to_string(n));
                 ++n) {
                names.push_back(std::string(entry.keys->word()) + std::to_string(n));
            }
        } else {
            names.emplace_back(entry.key.text());
        }
    });
    return names;
}

// The value as a line of the catalogue gives it back: in quotes where the loader would trim
// it or take off quotes of its own.
std::string written(const std::string& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (!value.empty() && (blank(value.front()) || blank(value.back()) || quoted)) {
        return "\"" + value + "\"";
    }
    return value;
}

void requireName(std::string_view name) {
    const std::string stored = toWindows1251(name);
    if (name.empty()) {
        throw ExampleError("the gate needs a name");
    }
    if (fromWindows1251(stored) != name) {
        throw ExampleError("the name " + std::string(name) +
                           " holds a character that Windows-1251 lacks, in which the "
                           "catalogue keeps it");
    }
    if (std::ranges::any_of(stored, isControlByte) || name.front() == ' ' || name.back() == ' ') {
        throw ExampleError("the name " + std::string(name) +
                           " holds a control byte, or blanks at its ends");
    }
    constexpr std::size_t width = decltype(Gateway::name)::capacity;
    if (stored.size() > width) {
        throw ExampleError("the name " + std::string(name) + " is " +
                           std::to_string(stored.size()) + " bytes long; a gate's name holds " +
                           std::to_string(width));
    }
}

void requireFits(const GateKey& key) {
    if (key.value.find_first_of("\r\n") != std::string::npos) {
        throw ExampleError(key.key + "= would hold a line break, which no value of the "
                                     "catalogue can");
    }
    const auto width = widthOf(key.key);
    const std::size_t size = toWindows1251(key.value).size();
    if (width && size > *width) {
        throw ExampleError(key.key + "= would be " + std::to_string(size) +
                           " bytes long, more than the " + std::to_string(*width) +
                           " it holds: the catalogue would cut it");
    }
}

// Loads `section` as the program does, and requires each key to come back as given.
void requireReadBack(std::string_view name, std::string_view section,
                     const std::vector<GateKey>& keys) {
    const auto catalogue = std::make_unique<Catalogue>();
    fillCatalogue(IniFile::fromBytes({}), IniFile::fromBytes(toWindows1251(section)), *catalogue);
    const auto gates = catalogue->gateways.inUse();
    if (gates.size() != 1 || gates.front().name != toWindows1251(name)) {
        throw ExampleError("the section [" + std::string(name) +
                           "] does not read back as one gate of that name");
    }
    const std::string loaded = "\n" + toIniText(gates.front());
    for (const GateKey& key : keys) {
        if (loaded.find("\n" + key.key + "=" + toWindows1251(key.value) + "\n") ==
            std::string::npos) {
            throw ExampleError(key.key + "= does not read back from the catalogue as written");
        }
    }
}

} // namespace

std::string gateSection(std::string_view name, const std::vector<GateKey>& keys) {
    requireName(name);
    std::string section = std::string(kLeftForTheUser) + "\n[" + std::string(name) + "]\n";
    std::size_t placed = 0;
    for (const std::string& each : schemaOrder(keys)) {
        const auto key = std::ranges::find(keys, each, &GateKey::key);
        if (key == keys.end()) {
            continue;
        }
        requireFits(*key);
        section.append(key->key).append("=").append(written(key->value)).append("\n");
        ++placed;
    }
    if (placed != keys.size()) {
        throw std::logic_error("a key of the draft is none of the gate's schema");
    }
    section.append("\n");
    requireReadBack(name, section, keys);
    return section;
}

} // namespace telvoro::fromcurl
