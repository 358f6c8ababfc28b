#pragma once

#include "catalogue/CatalogueRecords.h"
#include "catalogue/SecretPlace.h"
#include "dispatch/GateTemplate.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace telvoro {

// Where a send finds the secret of a gate whose templates use {secret} or {basic}.
class SecretSource {
public:
    virtual ~SecretSource() = default;
    // The secret's bytes as kept. Raises std::runtime_error with the message for the user
    // when it is missing or cannot be had.
    [[nodiscard]] virtual std::string secretOf(const Gateway& gate) = 0;
};

// Whether composing `gate`'s request needs its secret: a path, body or header line in use
// that holds {secret}, or a header line that holds {basic}.
[[nodiscard]] bool needsSecret(const Gateway& gate) noexcept;

// The secrets as the catalogue places them: the keyring through `keyring`, an environment
// variable, or the first line of a file, a relative PATH read in the catalogue directory.
class CatalogueSecrets final : public SecretSource {
public:
    // The keyring's secret for a gate, nullopt when it holds none; raises std::runtime_error
    // when no keyring can be reached.
    using KeyringRead = std::function<std::optional<std::string>(const Gateway&)>;

    // `catalogueDirectory` ends in its separator (empty: the working directory).
    CatalogueSecrets(std::string catalogueDirectory, KeyringRead keyring);

    // Raises, the gate's name and NAME in UTF-8:
    // - "Gate X: {secret} and {basic} need a secret key: keyring, env:NAME or file:PATH" for
    //   an empty `secret`, and kNoSecretPlace after "Gate X: secret= " for one of any other form,
    //   which may be the secret itself and is never quoted;
    // - "No secret for gate X in the keyring: store one with telvoro-cli secret set X" (X
    //   quoted for a shell where it needs it), and what `keyring` raises;
    // - "Gate X: environment variable NAME is not set", and "Gate X: environment variable
    //   NAME is empty" for one that is set but empty;
    // - what fileSecret() raises.
    [[nodiscard]] std::string secretOf(const Gateway& gate) override;

private:
    std::string m_directory;
    KeyringRead m_keyring;
};

// Why a gate's `secret` of none of the three forms cannot be used, after "Gate X: secret= "
// in a send and as check's finding on the key: the words name the key, never its value.
inline constexpr std::string_view kNoSecretPlace =
    "holds none of keyring, env:NAME, file:PATH; a secret itself never goes into the catalogue";

// The first line of the file at `path`, without its line end (LF, or CR LF), at most 4096
// bytes. Raises std::runtime_error("PATH may be read by others: chmod 600 PATH") when the
// group or others may read it, "PATH is not yours: a secret file must be the user's own"
// when it belongs to another user, "Can't read PATH: REASON" when it cannot be read or is no
// regular file ("not a regular file"), and "PATH holds no secret" when its first line is
// empty. PATH in the messages as given, UTF-8.
[[nodiscard]] std::string fileSecret(const std::string& path);

// `name` as a shell reads it back: as it is when it holds only letters, digits and
// "%+,-./:=@_", else in single quotes (a quote within as '\'').
[[nodiscard]] std::string shellWord(std::string_view name);

// `bytes` with every byte of `secretBytes` (ranges within `bytes`, in any order, overlapping
// or not) written as "*".
[[nodiscard]] std::string maskedBytes(std::string bytes, std::span<const ByteRange> secretBytes);

} // namespace telvoro
