#pragma once

// How the record's readers take a member of a line, inside history/ only: nlohmann-json is
// this library's own.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

namespace telvoro::record {

// in the order the record lists its members
using json = nlohmann::ordered_json;

// The member `name` of `object` as a T; nullopt when it is missing, null or of another type,
// as a line written by another version may have it.
template <typename T>
[[nodiscard]] std::optional<T> member(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) {
            return std::nullopt;
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) {
            return std::nullopt;
        }
    } else {
        if (!found->is_number()) {
            return std::nullopt;
        }
    }
    return found->get<T>();
}

[[nodiscard]] inline std::optional<std::string> stringMember(const json& object, const char* name) {
    return member<std::string>(object, name);
}

} // namespace telvoro::record
