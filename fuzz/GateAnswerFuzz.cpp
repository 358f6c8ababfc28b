// A gate's answer, untrusted bytes, read as they come and judged against a reply string.
// Read in two pieces split anywhere, the answer must come apart exactly as read whole, and
// nothing may be taken once it is complete; the parts must be parts of the bytes (the head
// and the final status line of what came, the body no longer than the rest); the messages
// must be printable ASCII of bounded length, but for the catalogue's own reply string that
// they quote; every outcome must follow the rules: delivered
// only with a 2xx or the reply string, rejected only by a final status, and a final status
// of 400 or above always rejected.
//
// Input: one length byte and that many bytes of reply string (cut to the field's 50; looked
// for also in UTF-8, as a UTF-8 gate's terms hold it), one byte of where to split (in 255ths
// of the answer), then the answer as the rest, cut to what the socket reads at most.
#include "cyrcoder/Windows1251.h"
#include "dispatch/AnswerRules.h"
#include "dispatch/GateAnswer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace telvoro;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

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
    if (a.bytes != b.bytes || a.lastInterim != b.lastInterim || a.complete != b.complete ||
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
    const std::string_view bytes = input.substr(0, kAnswerLimit);

    // whole, and split anywhere (the split byte scaled to the answer's length)
    const GateAnswer answer = read(bytes, {});
    const std::size_t split = bytes.empty() ? 0 : splitAt * bytes.size() / 255;
    require(same(answer, read(bytes.substr(0, split), bytes.substr(split))),
            "an answer split in two reads otherwise than whole");

    require(answer.complete ? bytes.starts_with(answer.bytes) : answer.bytes == bytes,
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
        require(!answer.complete, "complete without a final answer");
    }

    const Verdict verdict = judgeAnswer(answer, terms);
    require(verdict.message.size() <= 4 * 2 * kStatusLineLimit + 200, "message bounded");
    // the gate's bytes are never shown raw; the catalogue's reply string is quoted as it is
    require(!printable(terms.replyString) || printable(verdict.message), "message printable");
    const bool replied = holdsReply(answer.bytes, terms);
    switch (verdict.outcome) {
    case Outcome::delivered:
        require((answer.final && answer.final->status < 300) || replied,
                "delivered without a 2xx or the reply string");
        break;
    case Outcome::rejected:
        require(answer.final.has_value(), "rejected without a final status");
        break;
    case Outcome::notConfirmed:
        require(!answer.final || (answer.final->status >= 300 && answer.final->status < 400),
                "not confirmed with a final status other than 3xx");
        break;
    case Outcome::notDelivered:
        require(false, "not delivered for an answer that came");
    }
    if (answer.final && answer.final->status >= 400) {
        require(verdict.outcome == Outcome::rejected, "a status of 400 or above not rejected");
    }
    return 0;
}
