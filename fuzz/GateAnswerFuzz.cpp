// A gate's answer, untrusted bytes, read as they come and judged by a gate's answer keys.
// Read in two pieces split anywhere, the answer must come apart exactly as read whole, its
// framing the same, and nothing may be taken once it is complete or its length invalid; the
// parts must be parts of the bytes (the head and the final status line of what came, the
// body no longer than the rest); the messages must be printable ASCII of bounded length, but
// for the catalogue's own reply string and pointer that they quote; every outcome must follow
// the rules: delivered only with a listed status (okstatus, or a 2xx) or the reply string,
// never without HTTP when okstatus or replyjson is set, never of a cut head or an invalid
// length, nor of a cut body that a rule reads, and only when the body's JSON, as the JSON
// library reads it apart from the judging, holds the replyjson value; not confirmed with a
// final status other than a 3xx only when the answer was not read whole; rejected only by a
// final status, and a final status of 400 or above that okstatus does not list always
// rejected; a cut answer's message marked so, or saying it was cut; an id only when
// delivered of a body that came whole, and then the string or number that the JSON holds at
// the messageid pointer. Any nesting of the JSON, as deep as the answer allows, must be
// judged without running out of stack.
//
// Input: one length byte and that many bytes of reply string (cut to the field's 50; looked
// for also in UTF-8, as a UTF-8 gate's terms hold it), one byte of where to split (in 255ths
// of the answer), then okstatus, replyjson and messageid, each as one length byte and its
// bytes (nothing for 0; an okstatus or pointer that does not parse is left unset, as a send
// refuses it), then the answer as the rest, cut to what the socket reads at most.
#include "FuzzInput.h"
#include "answer/AnswerKeys.h"
#include "answer/AnswerRules.h"
#include "answer/GateAnswer.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace telvoro;
using fuzzing::require;

bool printable(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

GateAnswer read(std::string_view first, std::string_view second) {
    AnswerReader reader;
    reader.append(first);
    const bool doneEarly = reader.done();
    reader.append(second);
    const GateAnswer answer = reader.answer();
    require(!doneEarly || answer.bytes.size() <= first.size(), "bytes taken after it was done");
    return answer;
}

bool same(const GateAnswer& a, const GateAnswer& b) {
    if (a.bytes != b.bytes || a.lastInterim != b.lastInterim || a.framing != b.framing ||
        a.final.has_value() != b.final.has_value()) {
        return false;
    }
    if (!a.final) {
        return true;
    }
    const HttpAnswer& x = *a.final;
    const HttpAnswer& y = *b.final;
    if (x.status != y.status || x.statusLine != y.statusLine || x.head != y.head ||
        x.body != y.body || x.headers.size() != y.headers.size()) {
        return false;
    }
    for (std::size_t i = 0; i < x.headers.size(); ++i) {
        if (x.headers[i].name != y.headers[i].name || x.headers[i].value != y.headers[i].value) {
            return false;
        }
    }
    return true;
}

// The value at `pointer` in `body` read as JSON, apart from what judges it; null when the body
// is no JSON or holds nothing there.
std::optional<nlohmann::json> referenceAt(std::string_view body, const std::string& pointer) {
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    try {
        return document.at(nlohmann::json::json_pointer(pointer));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Whether `found` is `expected` as replyjson means it.
bool referenceHolds(const nlohmann::json& found, const std::string& expected) {
    if (found.is_string()) {
        return found.get<std::string>() == expected;
    }
    if (found.is_structured()) {
        return false;
    }
    const nlohmann::json wanted = nlohmann::json::parse(expected, nullptr, false);
    return !wanted.is_discarded() && !wanted.is_structured() && !wanted.is_string() &&
           wanted == found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto byte = [&input]() -> std::size_t {
        if (input.empty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        return value;
    };
    const std::size_t claimed = byte();
    const std::size_t replyLength = std::min({claimed, input.size(), std::size_t{50}});
    DeliveryTerms terms;
    terms.gateName = "Fuzz";
    terms.replyString = std::string(input.substr(0, replyLength));
    // as a UTF-8 gate's terms hold it
    terms.encodedReplyString = fromWindows1251(terms.replyString);
    input.remove_prefix(std::min(claimed, input.size()));
    const std::size_t splitAt = byte();
    const auto field = [&](std::size_t width) {
        const std::size_t length = byte();
        std::string text(input.substr(0, std::min({length, input.size(), width})));
        input.remove_prefix(std::min(length, input.size()));
        return text;
    };
    // the widths of the catalogue's fields
    const std::string okstatus = field(100);
    const std::string replyjson = field(255);
    const std::string messageid = field(100);
    if (const auto ranges = parseStatusList(okstatus)) {
        terms.okStatuses = *ranges;
    }
    if (const auto rule = splitReplyJson(replyjson);
        rule && !jsonPointerError(std::string(rule->pointer))) {
        terms.replyJson = JsonRule{std::string(rule->pointer), std::string(rule->value)};
    }
    if (!messageid.empty() && !jsonPointerError(messageid)) {
        terms.messageIdPointer = messageid;
    }
    const std::string_view bytes = input.substr(0, kAnswerLimit);

    // whole, and split anywhere (the split byte scaled to the answer's length)
    const GateAnswer answer = read(bytes, {});
    const std::size_t split = bytes.empty() ? 0 : splitAt * bytes.size() / 255;
    require(same(answer, read(bytes.substr(0, split), bytes.substr(split))),
            "an answer split in two reads otherwise than whole");

    const bool ended = answer.complete() || answer.framing == Framing::invalidLength;
    require(ended ? bytes.starts_with(answer.bytes) : answer.bytes == bytes,
            "the bytes read are those that came, up to the end of a complete answer");
    if (answer.final) {
        const HttpAnswer& final = *answer.final;
        require(final.status >= 200 && final.status <= 999, "a final status of 200 to 999");
        require(answer.bytes.find(final.head) != std::string::npos, "the head is of the bytes");
        require(final.head.starts_with(final.statusLine), "the head starts with its status line");
        require(httpStatus(final.statusLine) == final.status, "the status as its line says");
        require(final.body.size() <= answer.bytes.size() - final.head.size(),
                "the body is no longer than what followed the head");
    } else {
        require(answer.framing == Framing::untilClose || answer.framing == Framing::atLimit,
                "framed without a final answer");
    }

    const Verdict verdict = judgeAnswer(answer, terms);
    const std::size_t pointerSize = terms.replyJson ? terms.replyJson->pointer.size() : 0;
    require(verdict.message.size() <=
                4 * 3 * kStatusLineLimit + 200 + pointerSize + kAnswerCutMark.size(),
            "message bounded");
    // the gate's bytes are never shown raw; the catalogue's reply string and pointer are
    // quoted as they are
    require(!printable(terms.replyString) ||
                !printable(terms.replyJson ? terms.replyJson->pointer : "") ||
                printable(verdict.message),
            "message printable");
    const bool replied = holdsReply(answer.bytes, terms);
    const auto listed = [&](int status) {
        return terms.okStatuses.empty() ? status >= 200 && status < 300
                                        : listsStatus(terms.okStatuses, status);
    };
    const std::string_view body = answer.final ? std::string_view(answer.final->body) : "";
    const bool readWhole = !answer.cut() && answer.framing != Framing::invalidLength;
    switch (verdict.outcome) {
    case Outcome::delivered:
        require((answer.final && listed(answer.final->status)) || replied,
                "delivered without a listed status or the reply string");
        require(answer.final || (terms.okStatuses.empty() && !terms.replyJson),
                "delivered without HTTP though okstatus or replyjson is set");
        require(answer.framing != Framing::headCut && answer.framing != Framing::invalidLength,
                "delivered of a cut head or an invalid length");
        require(answer.framing != Framing::bodyCut ||
                    (!terms.replyJson &&
                     (terms.replyString.empty() || holdsReply(answer.final->head, terms))),
                "delivered of a cut body that a rule reads");
        if (terms.replyJson) {
            const auto found = referenceAt(body, terms.replyJson->pointer);
            require(found && referenceHolds(*found, terms.replyJson->value),
                    "delivered though the JSON does not hold the replyjson value");
        }
        break;
    case Outcome::rejected:
        require(answer.final.has_value(), "rejected without a final status");
        break;
    case Outcome::notConfirmed:
        require(!answer.final || (answer.final->status >= 300 && answer.final->status < 400) ||
                    !readWhole,
                "not confirmed with a final status other than 3xx of an answer read whole");
        break;
    case Outcome::notDelivered:
        require(false, "not delivered for an answer that came");
    }
    if (answer.final && answer.final->status >= 400 && !listed(answer.final->status)) {
        require(verdict.outcome == Outcome::rejected,
                "an unlisted status of 400 or above not rejected");
    }
    if (answer.final && answer.cut()) {
        require(verdict.message.ends_with(kAnswerCutMark) ||
                    (verdict.outcome == Outcome::notConfirmed &&
                     verdict.message == "the answer was cut"),
                "a cut answer neither marked nor said to be cut");
    }
    if (verdict.messageId) {
        require(verdict.outcome == Outcome::delivered && terms.messageIdPointer.has_value(),
                "an id without delivery or a messageid");
        require(answer.framing != Framing::bodyCut, "an id of a cut body");
        const auto found = referenceAt(body, *terms.messageIdPointer);
        require(found && (found->is_string()
                              ? found->get<std::string>() == *verdict.messageId
                              : found->is_number() && found->dump() == *verdict.messageId),
                "an id other than the string or number at the pointer");
    }
    return 0;
}
