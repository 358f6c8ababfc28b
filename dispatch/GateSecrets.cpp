/*
 * Gets the secret that a gate's templates ask for, and prepares names and requests for display.
 * needsSecret tells from the templates whether one is wanted; secretOf then follows the gate's
 * `secret` to the keyring function, an environment variable or, through fileSecret, a file. Each
 * lookup starts afresh, since no secret is kept between calls, and a missing one ends in
 * std::runtime_error.
 */
#include "dispatch/GateSecrets.h"

#include "base/FileDescriptor.h"
#include "catalogue/CatalogueDirectory.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace telvoro {
namespace {

std::string gatePrefix(const Gateway& gate) {
    return "Gate " + fromWindows1251(gate.name.view()) + ": ";
}

[[noreturn]] void cannotRead(const std::string& path, std::string_view reason) {
    throw std::runtime_error("Can't read " + path + ": " + std::string(reason));
}

} // namespace

bool needsSecret(const Gateway& gate) noexcept {
    const auto headers = gate.headersInUse();
    const auto inHeader = [&](std::string_view name) {
        return std::ranges::any_of(
            headers, [&](const auto& line) { return usesPlaceholder(line.view(), name); });
    };
    // "basic" counts in headers only; in the path or body it does not make a secret necessary.
    return usesPlaceholder(gate.path.view(), "secret") ||
           usesPlaceholder(gate.body.view(), "secret") || inHeader("secret") || inHeader("basic");
}

CatalogueSecrets::CatalogueSecrets(std::string catalogueDirectory, KeyringRead keyring)
    : m_directory(std::move(catalogueDirectory)), m_keyring(std::move(keyring)) {}

std::string CatalogueSecrets::secretOf(const Gateway& gate) {
    const SecretPlace place = secretPlace(gate.secret.view());
    switch (place.kind) {
    case SecretPlace::Kind::none:
        throw std::runtime_error(gatePrefix(gate) +
                                 "{secret} and {basic} need a secret key: keyring, env:NAME or "
                                 "file:PATH");
    case SecretPlace::Kind::invalid:
        throw std::runtime_error(gatePrefix(gate) + "secret= " + std::string(kNoSecretPlace));
    case SecretPlace::Kind::keyring:
        if (auto secret = m_keyring(gate)) {
            return std::move(*secret);
        }
        // shellWord lets the command be pasted as it stands: a gate named My gate is shown as 'My
        // gate'.
        throw std::runtime_error("No secret for gate " + fromWindows1251(gate.name.view()) +
                                 " in the keyring: store one with telvoro-cli secret set " +
                                 shellWord(fromWindows1251(gate.name.view())));
    case SecretPlace::Kind::environment: {
        const std::string name = fromWindows1251(place.where);
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            throw std::runtime_error(gatePrefix(gate) + "environment variable " + name +
                                     " is not set");
        }
        // an empty password would go out as if it were one
        if (*value == '\0') {
            throw std::runtime_error(gatePrefix(gate) + "environment variable " + name +
                                     " is empty");
        }
        // The characters are copied into the returned string, so a later change of the environment
        // does not touch it.
        return value;
    }
    case SecretPlace::Kind::file:
        break;
    }
    return fileSecret(catalogueValuePath(m_directory, place.where));
}

std::string fileSecret(const std::string& path) {
    // a FIFO would block the open, and the descriptor is what is checked and read
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        cannotRead(path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        cannotRead(path, std::strerror(errno));
    }
    // Opening a directory for reading succeeds, so it is refused here rather than at the open, as
    // are FIFOs and devices.
    if (!S_ISREG(status.st_mode)) {
        cannotRead(path, "not a regular file");
    }
    // The owner must be the effective user, so a process running as root refuses another user's
    // file although it could read it.
    if (status.st_uid != ::geteuid()) {
        throw std::runtime_error(path + " is not yours: a secret file must be the user's own");
    }
    // Either read bit is enough to refuse: modes 640 and 604 fail, 600 and 400 pass.
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        throw std::runtime_error(path + " may be read by others: chmod 600 " + path);
    }
    std::array<char, 4096> buffer{};
    std::string secret;
    for (;;) {
        // A read may bring fewer bytes than asked for, hence the loop. Each one asks only for the
        // room left, so `secret` never outgrows the buffer: after 1000 bytes, the next asks for
        // 3096.
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size() - secret.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            cannotRead(path, std::strerror(errno));
        }
        secret.append(buffer.data(), static_cast<std::size_t>(got));
        if (got == 0 || secret.size() == buffer.size() || secret.find('\n') != std::string::npos) {
            break;
        }
    }
    // Only the first line counts. Without a newline find() gives npos, and min() then keeps the
    // whole length. "abc\r\nnote" is cut to "abc\r" here and loses its CR below.
    secret.resize(std::min(secret.find('\n'), secret.size()));
    if (secret.ends_with('\r')) {
        secret.pop_back();
    }
    // A file whose first line is blank ends here too, even if text follows.
    if (secret.empty()) {
        throw std::runtime_error(path + " holds no secret");
    }
    return secret;
}

std::string shellWord(std::string_view name) {
    constexpr std::string_view kPlain = "%+,-./:=@_";
    // An empty name has to be quoted, or the shell would see no word at all; all_of alone would
    // call it plain.
    const bool plain = !name.empty() && std::ranges::all_of(name, [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kPlain.find(c) != std::string_view::npos;
    });
    if (plain) {
        return std::string(name);
    }
    std::string word = "'";
    for (const char c : name) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        word.append(c == '\'' ? "'\\''" : std::string(1, c));
    }
    return word.append("'");
}

std::string maskedBytes(std::string bytes, std::span<const ByteRange> secretBytes) {
    // Each range runs from `begin` up to but not including `end` and must lie within `bytes`: 4 to
    // 7 turns "key=abc&x" into "key=***&x". The length stays the same, so the other ranges still
    // fit.
    for (const ByteRange& range : secretBytes) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(range.begin),
                  bytes.begin() + static_cast<std::ptrdiff_t>(range.end), '*');
    }
    return bytes;
}

} // namespace telvoro
