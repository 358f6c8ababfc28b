/*
 * Makes the random tokens for callbacks, hashes them and checks their form. newReportToken()
 * hashes the finished text through tokenHash(), so hashing the same text again gives the same
 * value for comparison.
 */
#include "report/ReportToken.h"

#include "dispatch/GateTemplate.h"

#include <algorithm>
#include <array>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace telvoro {
namespace {

constexpr std::size_t kTokenBytes = 16;
// 16 bytes make 24 base64 characters, the last two of them "=" padding, which leaves 22.
constexpr std::size_t kTokenLength = 22;

} // namespace

ReportToken newReportToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("No random bytes for a report token");
    }
    // base64url (RFC 4648, 5): the alphabet of a URL's path, the padding left off
    std::string token =
        base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    token.resize(kTokenLength);
    std::ranges::replace(token, '+', '-');
    std::ranges::replace(token, '/', '_');
    // Taken after the padding is cut and the letters replaced, and before the token is moved away;
    // hashed any earlier, it would not match the token as sent.
    std::string hash = tokenHash(token);
    return {std::move(token), std::move(hash)};
}

std::string tokenHash(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 is not at hand");
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    // SHA-256 sets length to 32, so 64 digits; each byte gives its high half first, 0xAF becoming
    // "af".
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

// Judges the form alone: a text that passes need not be a token that was ever made.
bool isReportToken(std::string_view text) noexcept {
    return text.size() == kTokenLength && std::ranges::all_of(text, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

} // namespace telvoro
