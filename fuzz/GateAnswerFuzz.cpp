// A gate's answer, untrusted bytes, judged against a reply string. The status line must come
// out as printable ASCII of bounded length with no line break, the verdict must follow the
// reply string alone when there is one, and every rejection must carry a message.
//
// Input: one length byte and that many bytes of reply string (cut to the field's 50), then
// the answer as the rest, cut to what the socket reads at most.
#include "dispatch/GateAnswer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t claimed = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
    input.remove_prefix(input.empty() ? 0 : 1);
    const std::size_t replyLength = std::min({claimed, input.size(), std::size_t{50}});
    telvoro::DeliveryTerms terms;
    terms.gateName = "Fuzz";
    terms.replyString = std::string(input.substr(0, replyLength));
    input.remove_prefix(std::min(claimed, input.size()));
    const std::string_view answer = input.substr(0, telvoro::kAnswerLimit);

    const telvoro::GateVerdict verdict = telvoro::judgeAnswer(answer, terms);
    require(verdict.statusLine.size() <= 4 * telvoro::kStatusLineLimit + 3, "line bounded");
    require(std::ranges::all_of(verdict.statusLine, [](char c) { return c >= 0x20 && c <= 0x7E; }),
            "line printable");
    require(verdict.statusLine.empty() ==
                (answer.empty() || answer.front() == '\r' || answer.front() == '\n'),
            "line empty only for an empty first line");
    if (!terms.replyString.empty()) {
        require(verdict.delivered == (answer.find(terms.replyString) != std::string_view::npos),
                "the reply string decides alone");
    }
    require(verdict.delivered == verdict.message.empty(), "a message for every rejection");
    if (const auto status = telvoro::httpStatus(answer)) {
        require(*status >= 0 && *status <= 999 && answer.starts_with("HTTP/"), "status parsed");
    }
    return 0;
}
