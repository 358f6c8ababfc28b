/*
 * Reads a gate's answer, judges it by the gate's terms and words the server's address for
 * messages. judgeAnswer quotes the line that printableStatusLine makes and asks httpStatus for the
 * code only when no reply string is set. endpointText takes brackets off through resolverHost
 * before it puts its own on. Nothing here keeps state.
 */
#include "dispatch/GateAnswer.h"

#include "cyrcoder/TextBytes.h"
#include "cyrcoder/Windows1251.h"

namespace telvoro {
namespace {

[[nodiscard]] bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Texts are put together by appending: GCC 12 misjudges `"..." + std::string` at -O3.
[[nodiscard]] std::string quoted(std::string_view text) {
    std::string out;
    return out.append(1, '"').append(text).append(1, '"');
}

} // namespace

std::optional<int> httpStatus(std::string_view answer) noexcept {
    // "HTTP/1.1 200" and what may follow it
    constexpr std::size_t codeAt = 9;
    constexpr std::size_t codeEnd = codeAt + 3;
    // The size test comes first because the fixed positions and the loop below rely on it:
    // "HTTP/1.1 200" is exactly 12 bytes.
    if (answer.size() < codeEnd || !answer.starts_with("HTTP/") || !isDigit(answer[5]) ||
        answer[6] != '.' || !isDigit(answer[7]) || answer[8] != ' ') {
        return std::nullopt;
    }
    int status = 0;
    for (std::size_t i = codeAt; i < codeEnd; ++i) {
        if (!isDigit(answer[i])) {
            return std::nullopt;
        }
        status = status * 10 + (answer[i] - '0');
    }
    // Refuses a longer number, so that "HTTP/1.1 2000" is not read as 200.
    if (answer.size() > codeEnd && answer[codeEnd] != ' ' && answer[codeEnd] != '\r' &&
        answer[codeEnd] != '\n') {
        return std::nullopt;
    }
    return status;
}

std::string printableStatusLine(std::string_view answer) {
    const std::string_view line = answer.substr(0, answer.find_first_of("\r\n"));
    // The limit counts bytes before escaping: 200 bytes that all need "\xNN" give 800 characters,
    // and "..." may follow.
    const std::string_view kept = line.substr(0, kStatusLineLimit);
    std::string out = escapedBytes(kept, HighBytes::escaped);
    if (kept.size() < line.size()) {
        out.append("...");
    }
    return out;
}

GateVerdict judgeAnswer(std::string_view answer, const DeliveryTerms& terms) {
    GateVerdict verdict;
    verdict.statusLine = printableStatusLine(answer);
    const std::string_view reply = terms.replyString;
    if (reply.empty()) {
        const std::optional<int> status = httpStatus(answer);
        verdict.delivered = !status || *status < 400;
    } else {
        verdict.delivered = answer.find(reply) != std::string_view::npos;
    }
    if (verdict.delivered) {
        return verdict;
    }
    const std::string looked = quoted(fromWindows1251(reply));
    verdict.message.append("Gate ").append(fromWindows1251(terms.gateName));
    // An empty answer gets here only with a reply string set, since without one it has no status
    // and counts as delivered.
    if (answer.empty()) {
        verdict.message.append(" gave no answer with ").append(looked);
    } else {
        verdict.message.append(" answered ").append(quoted(verdict.statusLine));
        if (!reply.empty()) {
            verdict.message.append(" without ").append(looked);
        }
    }
    return verdict;
}

std::string endpointText(std::string_view host, std::uint16_t port) {
    const std::string_view bare = resolverHost(host);
    // The port comes separately, so a colon in the host means IPv6: "::1" and "[::1]" with port
    // 8080 both give "[::1]:8080".
    const bool ipv6 = bare.find(':') != std::string_view::npos;
    std::string text;
    if (ipv6) {
        text.append(1, '[').append(fromWindows1251(bare)).append(1, ']');
    } else {
        text.append(fromWindows1251(bare));
    }
    return text.append(1, ':').append(std::to_string(port));
}

std::string_view resolverHost(std::string_view host) noexcept {
    // The size test also keeps front() and back() off an empty host.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

} // namespace telvoro
