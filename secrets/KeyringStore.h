#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// What the keyring module (telvoro-keyring, over QtKeychain on Qt's D-Bus) gives the
// programs: the keyring of the Secret Service, service "telvoro", a gate's name in UTF-8 as
// the key, the library's plain-file fallback off. Each call waits for the keyring in an
// event loop of its own, under the process's QCoreApplication (one made for the process
// where it has none), and returns once the keyring has answered. Every call raises
// std::runtime_error("No keyring reachable (no session bus): keep the secret of gate X in
// secret=env:NAME or secret=file:PATH instead") when the process has no session bus or no
// keyring answers on it, and "The keyring refused gate X: REASON" for any other failure; X
// is the name as given.
class KeyringStore {
public:
    virtual ~KeyringStore() = default;
    // The secret stored for the gate `name`; nullopt when none is.
    [[nodiscard]] virtual std::optional<std::string> read(std::string_view name) = 0;
    // Stores `secret` for the gate `name`, replacing what was stored.
    virtual void write(std::string_view name, std::string_view secret) = 0;
    // Removes the secret stored for the gate `name`; nothing when none is.
    virtual void remove(std::string_view name) = 0;
};

// The module's one entry point, found by the name kOpenKeyringSymbol: the store, which lives
// as long as the process.
using OpenKeyringFunction = KeyringStore* (*)();
inline constexpr const char* kOpenKeyringSymbol = "telvoroOpenKeyring";

} // namespace telvoro
