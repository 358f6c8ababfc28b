#include "catalogue/SecretPlace.h"

#include "base/TextBytes.h"

#include <optional>

namespace telvoro {
namespace {

// The rest of `value` after `prefix` in any letter case; nullopt without it.
std::optional<std::string_view> after(std::string_view value, std::string_view prefix) {
    if (value.size() < prefix.size() ||
        !equalsIgnoringAsciiCase(value.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    return value.substr(prefix.size());
}

} // namespace

SecretPlace secretPlace(std::string_view value) noexcept {
    using Kind = SecretPlace::Kind;
    if (value.empty()) {
        return {};
    }
    if (equalsIgnoringAsciiCase(value, "keyring")) {
        return {Kind::keyring, {}};
    }
    if (const auto name = after(value, "env:"); name && !name->empty()) {
        return {Kind::environment, *name};
    }
    if (const auto path = after(value, "file:"); path && !path->empty()) {
        return {Kind::file, *path};
    }
    return {Kind::invalid, value};
}

} // namespace telvoro
