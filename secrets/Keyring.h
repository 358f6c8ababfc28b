#pragma once

#include "dispatch/GateSecrets.h"

#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The absolute path of the keyring module, set by the program before its first use of the
// keyring: an installed program names the module relative to its own directory, a test the
// one its build made. The module (telvoro-keyring, over QtKeychain and Qt's D-Bus) is loaded
// at the first use: a program that never reads the keyring never maps the libraries. Until
// set, every call below fails with "can't load the keyring module: no telvoro-keyring module
// is installed".
void setKeyringModulePath(std::string path);

// The system keyring, as KeyringStore describes it, for a gate named `name` in Windows-1251,
// as the catalogue stores it. Each call raises what KeyringStore raises, the name in UTF-8,
// and "can't load the keyring module: REASON".
namespace keyring {

[[nodiscard]] std::optional<std::string> read(std::string_view name);
void write(std::string_view name, std::string_view secret);
void remove(std::string_view name);

// read() for CatalogueSecrets.
[[nodiscard]] CatalogueSecrets::KeyringRead reader();

} // namespace keyring
} // namespace telvoro
