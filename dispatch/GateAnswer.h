#pragma once

#include "dispatch/ClientSocket.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The most of a gate's answer that is read; what comes after it is never looked at.
inline constexpr std::size_t kAnswerLimit = 64 * 1024;
// The most bytes of an answer's first line that a message quotes.
inline constexpr std::size_t kStatusLineLimit = 200;

// The status code of an answer that starts with a well-formed HTTP status line: "HTTP/", a
// digit, ".", a digit, one space and three digits, followed by a space, CR, LF or the end of
// what came. nullopt for anything else, which is no HTTP answer.
[[nodiscard]] std::optional<int> httpStatus(std::string_view answer) noexcept;

// The first line of `answer` (up to its first CR or LF) as printable ASCII: at most
// kStatusLineLimit of its bytes, followed by "..." when it is longer; every byte outside
// 0x20-0x7E, and the backslash, written as "\xNN" (escapedBytes, HighBytes::escaped). Empty for an
// empty answer.
[[nodiscard]] std::string printableStatusLine(std::string_view answer);

// What a gate's answer says of the request.
struct GateVerdict {
    bool delivered = false;
    std::string statusLine; // printableStatusLine of the answer; empty: no answer came
    std::string message;    // why it was rejected, in UTF-8; empty when delivered
};

// Judges `answer`, the first bytes a gate sent back (at most kAnswerLimit; empty when it
// closed or kept silent without a byte), by the gate's terms. Delivered:
// - terms.replyString is not empty and the answer holds its bytes anywhere;
// - terms.replyString is empty and the answer is empty, or is no HTTP answer, or its status
//   is below 400 (a redirect is how many forms say thank you).
// Rejected otherwise, NAME and REPLY in UTF-8 from the terms' Windows-1251:
//   Gate NAME answered "STATUS LINE"                 an HTTP status of 400 or above;
//   Gate NAME answered "STATUS LINE" without "REPLY" an answer without the reply string;
//   Gate NAME gave no answer with "REPLY"            nothing came, and the reply string was
//                                                    looked for.
[[nodiscard]] GateVerdict judgeAnswer(std::string_view answer, const DeliveryTerms& terms);

// "HOST:PORT" as messages name a gate's server: HOST in UTF-8 from the Windows-1251 given,
// an IPv6 address in square brackets ("[::1]:8080") whether or not it came in them.
[[nodiscard]] std::string endpointText(std::string_view host, std::uint16_t port);

// The host as the resolver takes it: an address in square brackets ("[::1]") without them,
// anything else as it is.
[[nodiscard]] std::string_view resolverHost(std::string_view host) noexcept;

} // namespace telvoro
