#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/GateSecrets.h"

#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The system keyring over the Secret Service (GNOME Keyring, KWallet, KeePassXC), through
// QtKeychain: service "telvoro", a gate's name in UTF-8 as the key, the library's plain-file
// fallback off. Each call waits for the keyring in an event loop of its own, so it needs the
// process's QCoreApplication, and returns once the keyring has answered (a keyring that asks
// its user to unlock it waits for the answer). A gate's `name` is Windows-1251, as stored.
//
// Each call raises std::runtime_error("No keyring reachable (no session bus): keep the secret
// of gate X in secret=env:NAME or secret=file:PATH instead") when the process has no session
// bus or no keyring answers on it, and "The keyring refused gate X: REASON" for any other
// failure; X in UTF-8.
namespace keyring {

// The secret stored for the gate `name`; nullopt when none is.
[[nodiscard]] std::optional<std::string> read(std::string_view name);
// Stores `secret` for the gate `name`, replacing what was stored.
void write(std::string_view name, std::string_view secret);
// Removes the secret stored for the gate `name`; nothing when none is.
void remove(std::string_view name);

// read() for CatalogueSecrets.
[[nodiscard]] CatalogueSecrets::KeyringRead reader();

} // namespace keyring
} // namespace telvoro
