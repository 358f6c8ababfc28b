#include "answer/AnswerRules.h"

#include "answer/AnswerJson.h"
#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"

namespace telvoro {
namespace {

constexpr std::string_view kAnswerCut = "the answer was cut";
constexpr std::string_view kInvalidLength = "the answer's Content-Length is invalid";

// Texts are put together by appending: GCC 12 misjudges `"..." + std::string` at -O3.
[[nodiscard]] std::string quoted(std::string_view text) {
    std::string out;
    return out.append(1, '"').append(text).append(1, '"');
}

// At most kStatusLineLimit bytes of `text`, followed by "..." when it is longer.
[[nodiscard]] std::string cut(std::string_view text) {
    std::string out(text.substr(0, kStatusLineLimit));
    if (text.size() > kStatusLineLimit) {
        out.append("...");
    }
    return out;
}

[[nodiscard]] Verdict verdict(Outcome outcome, std::string message) {
    return Verdict{outcome, std::move(message), std::nullopt};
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
    taken,     // listed: a 2xx, or one of the gate's okstatus
    elsewhere, // an unlisted 3xx: a redirect, which may lead to a thank-you page or to a login
    refused,   // any other unlisted status, whatever the body says
};

[[nodiscard]] StatusSays statusSays(int status, const DeliveryTerms& terms) noexcept {
    const bool listed = terms.okStatuses.empty() ? status >= 200 && status < 300
                                                 : listsStatus(terms.okStatuses, status);
    if (listed) {
        return StatusSays::taken;
    }
    return status >= 300 && status < 400 ? StatusSays::elsewhere : StatusSays::refused;
}

// The final answer's body as the reply JSON and the message id need it, read only when one
// of them is asked for, and then once.
class BodyJson {
public:
    explicit BodyJson(std::string_view body) : m_body(body) {}

    [[nodiscard]] const AnswerJson& json() {
        if (!m_json) {
            m_json.emplace(m_body);
        }
        return *m_json;
    }

private:
    std::string_view m_body;
    std::optional<AnswerJson> m_json;
};

// Why the final answer breaks a rule about its head and body that the terms set, as the end
// of the rejection's message; nullopt when it keeps every one.
[[nodiscard]] std::optional<std::string> brokenRule(const HttpAnswer& final,
                                                    const DeliveryTerms& terms, BodyJson& body) {
    if (!terms.replyString.empty() && !holdsReply(final.head, terms) &&
        !holdsReply(final.body, terms)) {
        return std::string(" without ").append(quoted(fromWindows1251(terms.replyString)));
    }
    if (!terms.replyJson) {
        return std::nullopt;
    }
    const JsonRule& rule = *terms.replyJson;
    if (!body.json().isJson()) {
        return std::string(" without a JSON body");
    }
    const std::optional<JsonValue> found = body.json().at(rule.pointer);
    if (!found) {
        return std::string(" without ").append(rule.pointer);
    }
    if (!body.json().holds(rule.pointer, rule.value)) {
        return std::string(" with ").append(rule.pointer).append(1, ' ').append(cut(found->text));
    }
    return std::nullopt;
}

// Whether a rule that the terms set must read the final answer's body to hold: the reply
// JSON, or a reply string that the head does not hold.
[[nodiscard]] bool bodyJudges(const HttpAnswer& final, const DeliveryTerms& terms) noexcept {
    return terms.replyJson || (!terms.replyString.empty() && !holdsReply(final.head, terms));
}

// Why what came of the final answer is too little for a status that takes the message to
// say it was taken; nullopt when it is enough. The head must be whole, since what the status
// means may rest on a header line that never came (RFC 9112, 8), and so must the body where
// a rule reads it; a body cut by kAnswerLimit is judged as far as it came.
[[nodiscard]] std::optional<std::string> tooLittle(const GateAnswer& answer,
                                                   const DeliveryTerms& terms) {
    switch (answer.framing) {
    case Framing::headCut:
        return std::string(kAnswerCut);
    case Framing::bodyCut:
        if (bodyJudges(*answer.final, terms)) {
            return std::string(kAnswerCut);
        }
        break;
    case Framing::invalidLength:
        return std::string(kInvalidLength);
    case Framing::whole:
    case Framing::untilClose:
    case Framing::atLimit:
        break;
    }
    return std::nullopt;
}

// The verdict of a delivered final answer, with the gate's id for the message where the
// terms say where it is and the body, come whole, holds one there.
[[nodiscard]] Verdict delivered(std::string status, const DeliveryTerms& terms, BodyJson& body,
                                bool bodyWhole) {
    Verdict result = verdict(Outcome::delivered, std::move(status));
    if (!terms.messageIdPointer || !bodyWhole) {
        return result;
    }
    const std::optional<JsonValue> found = body.json().at(*terms.messageIdPointer);
    // an object or an array is no id, nor true, false or null
    if (!found ||
        (found->kind != JsonValue::Kind::string && found->kind != JsonValue::Kind::number)) {
        return result;
    }
    result.messageId = found->string ? *found->string : found->text;
    const std::string_view id = *result.messageId;
    result.message.append(", id ").append(
        escapedBytes(id.substr(0, kStatusLineLimit), HighBytes::escaped));
    if (id.size() > kStatusLineLimit) {
        result.message.append("...");
    }
    return result;
}

// An answer that has no final status line says nothing of the request, unless it holds what
// the gate's answers hold when it took one and the gate asks nothing that only HTTP can say.
[[nodiscard]] Verdict withoutStatus(const GateAnswer& answer, const DeliveryTerms& terms) {
    if (terms.okStatuses.empty() && !terms.replyJson && holdsReply(answer.bytes, terms)) {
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
    BodyJson body(final.body);
    const std::optional<std::string> little = tooLittle(answer, terms);
    const bool bodyWhole = answer.framing != Framing::bodyCut;
    Verdict result;
    switch (statusSays(final.status, terms)) {
    case StatusSays::taken:
        if (little) {
            return verdict(Outcome::notConfirmed, *little);
        }
        if (auto broken = brokenRule(final, terms, body)) {
            result = verdict(Outcome::rejected, answered(terms, status).append(*broken));
        } else {
            result = delivered(std::move(status), terms, body, bodyWhole);
        }
        break;
    case StatusSays::elsewhere:
        if (terms.okStatuses.empty() && !terms.replyString.empty() && !little &&
            !brokenRule(final, terms, body)) {
            result = delivered(std::move(status), terms, body, bodyWhole);
            break;
        }
        if (const auto location = final.header("Location")) {
            status.append(", to ").append(printableStatusLine(*location));
        }
        result = verdict(Outcome::notConfirmed, std::move(status));
        break;
    case StatusSays::refused:
        result = verdict(Outcome::rejected, answered(terms, status));
        if (!terms.okStatuses.empty()) {
            result.message.append(" not in ").append(statusListText(terms.okStatuses));
        }
        break;
    }
    if (answer.cut()) {
        result.message.append(kAnswerCutMark);
    }
    return result;
}

} // namespace telvoro
