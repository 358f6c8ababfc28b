#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What tells a run's list and text from any other, so that a resumed run is known to send the
// same message to the same numbers: SHA-256 digests, through OpenSSL, in lower-case hex.
namespace telvoro::cli {

// The digest of each number of --phone and a line end after it, then the bytes of the list
// file, if any, read through once. Raises std::runtime_error("Can't read LIST: REASON").
[[nodiscard]] std::string listDigest(const std::vector<std::string>& phones,
                                     const std::optional<std::string>& listFile);

// The digest of a run's text, its bytes as sent (Windows-1251), the Russian and Flash options
// after it, since they change what goes out.
[[nodiscard]] std::string textDigest(std::string_view windows1251, bool russian, bool flash);

} // namespace telvoro::cli
