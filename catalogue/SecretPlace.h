#pragma once

#include <string_view>

namespace telvoro {

// Where a gate's `secret` key says its secret is kept: "keyring", "env:NAME" or "file:PATH",
// the word and the prefixes in any ASCII letter case, NAME and PATH not empty. `show`,
// `check` and the send read the key by this one rule, since a value of none of the three
// forms may be a secret typed in, which none of them may print.
struct SecretPlace {
    enum class Kind { none, keyring, environment, file, invalid };
    Kind kind = Kind::none; // none: an empty value; invalid: any other than the three forms
    std::string_view where; // NAME or PATH as written, Windows-1251
};

[[nodiscard]] SecretPlace secretPlace(std::string_view value) noexcept;

} // namespace telvoro
