#pragma once

#include <string>
#include <string_view>

// The tokens that tie a gate's callback to its attempt: each unguessable, and the record
// keeps only its hash, so that reading the record gives no one a token that would be taken.
namespace telvoro {

struct ReportToken {
    std::string token; // 128 random bits, base64url without padding: 22 characters
    std::string hash;  // tokenHash(token)
};

// A new token from the system's random source (OpenSSL's RAND_bytes). Raises
// std::runtime_error("No random bytes for a report token") when it has none.
[[nodiscard]] ReportToken newReportToken();

// The SHA-256 of `token`'s bytes in small hexadecimal digits: 64 of them.
[[nodiscard]] std::string tokenHash(std::string_view token);

// Whether `text` has a token's form: 22 characters of A-Z, a-z, 0-9, "-" and "_".
[[nodiscard]] bool isReportToken(std::string_view text) noexcept;

} // namespace telvoro
