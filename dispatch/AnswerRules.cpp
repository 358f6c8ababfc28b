#include "dispatch/AnswerRules.h"

#include "cyrcoder/Windows1251.h"

namespace telvoro {
namespace {

// Texts are put together by appending: GCC 12 misjudges `"..." + std::string` at -O3.
[[nodiscard]] std::string quoted(std::string_view text) {
    std::string out;
    return out.append(1, '"').append(text).append(1, '"');
}

[[nodiscard]] Verdict verdict(Outcome outcome, std::string message) {
    return Verdict{outcome, std::move(message)};
}

[[nodiscard]] std::string answered(const DeliveryTerms& terms, std::string_view status) {
    std::string message = "Gate ";
    return message.append(fromWindows1251(terms.gateName))
        .append(" answered ")
        .append(quoted(status));
}

[[nodiscard]] bool holds(std::string_view bytes, std::string_view reply) noexcept {
    return !reply.empty() && bytes.find(reply) != std::string_view::npos;
}

// What a final status says by itself, before the body is looked at.
enum class StatusSays {
    taken,     // 2xx
    elsewhere, // 3xx: a redirect, which may lead to a thank-you page or to a login form
    refused,   // 400 and above, whatever the body says
};

[[nodiscard]] StatusSays statusSays(int status) noexcept {
    if (status >= 200 && status < 300) {
        return StatusSays::taken;
    }
    return status >= 300 && status < 400 ? StatusSays::elsewhere : StatusSays::refused;
}

// An answer that has no final status line says nothing of the request, unless it holds what
// the gate's answers hold when it took one.
[[nodiscard]] Verdict withoutStatus(const GateAnswer& answer, const DeliveryTerms& terms) {
    if (holdsReply(answer.bytes, terms)) {
        return verdict(Outcome::delivered, printableStatusLine(answer.bytes));
    }
    if (!answer.lastInterim.empty()) {
        return verdict(Outcome::notConfirmed,
                       std::string("no final answer after ")
                           .append(quoted(printableStatusLine(answer.lastInterim))));
    }
    return verdict(
        Outcome::notConfirmed,
        std::string("no HTTP answer: ").append(quoted(printableStatusLine(answer.bytes))));
}

} // namespace

bool holdsReply(std::string_view bytes, const DeliveryTerms& terms) noexcept {
    return holds(bytes, terms.replyString) || holds(bytes, terms.encodedReplyString);
}

Verdict judgeAnswer(const GateAnswer& answer, const DeliveryTerms& terms) {
    if (answer.bytes.empty()) {
        return verdict(Outcome::notConfirmed, "no answer");
    }
    if (!answer.final) {
        return withoutStatus(answer, terms);
    }
    const HttpAnswer& final = *answer.final;
    std::string status = printableStatusLine(final.statusLine);
    const bool replySet = !terms.replyString.empty();
    const bool replyHeld = holdsReply(final.head, terms) || holdsReply(final.body, terms);
    switch (statusSays(final.status)) {
    case StatusSays::taken:
        if (replySet && !replyHeld) {
            return verdict(Outcome::rejected,
                           answered(terms, status)
                               .append(" without ")
                               .append(quoted(fromWindows1251(terms.replyString))));
        }
        return verdict(Outcome::delivered, std::move(status));
    case StatusSays::elsewhere:
        if (replySet && replyHeld) {
            return verdict(Outcome::delivered, std::move(status));
        }
        if (const auto location = final.header("Location")) {
            status.append(", to ").append(printableStatusLine(*location));
        }
        return verdict(Outcome::notConfirmed, std::move(status));
    case StatusSays::refused:
        break;
    }
    return verdict(Outcome::rejected, answered(terms, status));
}

} // namespace telvoro
