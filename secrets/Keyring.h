#pragma once

#include "dispatch/GateSecrets.h"

#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The system keyring: the Secret Service's, service "telvoro", a gate's name in UTF-8 as the
// key, QtKeychain's plain-file fallback off. `name` is the gate's in Windows-1251, as the
// catalogue stores it. Each call waits for the keyring in an event loop of its own, under the
// process's QCoreApplication, which the program makes, and returns once the keyring has
// answered. Every call raises std::runtime_error("No keyring reachable (no session bus): keep
// the secret of gate X in secret=env:NAME or secret=file:PATH instead") when the process has
// no session bus or no keyring answers on it, and "The keyring refused gate X: REASON" for
// any other failure; X is the name in UTF-8.
namespace keyring {

[[nodiscard]] std::optional<std::string> read(std::string_view name);
void write(std::string_view name, std::string_view secret);
void remove(std::string_view name);

// read() for CatalogueSecrets.
[[nodiscard]] CatalogueSecrets::KeyringRead reader();

} // namespace keyring
} // namespace telvoro
