// A gate's status answer and a callback's body, untrusted bytes, read for the state of a
// message by a gate's report keys. Judging never raises; a report always has a state, of
// the kind that the lists give it, and it comes only from a 2xx answer read whole; any other
// verdict has no state and says why; a 4xx other than 408 and 429 always ends the polling,
// and a 429 always waits for its Retry-After. A callback's state, when found, is not empty,
// and with a field's name it is that field's value.
//
// Input: one byte of flags (bit 0: statusjson is set, bit 1: reportfield is a pointer, bit
// 2: the answer is cut in half), then the pointer, the delivered and the failed states
// (comma lists), and a form field's name and value, each as one length byte and its bytes,
// and the answer as the rest, which is also the callback's body.
#include "FuzzInput.h"
#include "answer/AnswerKeys.h"
#include "answer/AttemptReport.h"
#include "answer/GateAnswer.h"
#include "report/ReportState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace telvoro;
using fuzzing::Input;
using fuzzing::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t flags = input.byte();
    const std::string pointer(input.field());
    ReportTerms terms;
    terms.delivered = stateList(input.field());
    terms.failed = stateList(input.field());
    const std::string name(input.field());
    const std::string value(input.field());
    std::string_view answer = input.rest().substr(0, kAnswerLimit);
    if ((flags & 4U) != 0) {
        answer = answer.substr(0, answer.size() / 2);
    }
    // a pointer that does not parse is refused with the gate's keys, before any answer
    if ((flags & 1U) != 0 && !jsonPointerError(pointer)) {
        terms.statePointer = pointer;
    }

    AnswerReader reader;
    reader.append(answer);
    AttemptEnd end;
    end.requestWritten = true;
    end.answer = reader.answer();
    DeliveryTerms delivery;
    delivery.keepsAnswer = true;
    const AttemptReport attempt = reportAttempt(end, "gate.example", 80, delivery);
    const StatusVerdict verdict = judgeStatusAnswer(attempt, "17", terms);
    using Next = StatusVerdict::Next;
    const auto& final = end.answer.final;
    if (verdict.next == Next::report) {
        require(!verdict.state.empty(), "a report without a state");
        require(verdict.kind == stateKind(verdict.state, terms), "a state of another kind");
        require(final && final->status >= 200 && final->status < 300 && !end.answer.cut(),
                "a state from an answer other than a 2xx read whole");
        require(verdict.message.empty(), "a report with a problem's message");
    } else {
        require(verdict.state.empty(), "a state without a report");
        require(!verdict.message.empty(), "no word of why there is no state");
    }
    if (final && final->status == 429) {
        require(verdict.next == Next::retryAfter, "a 429 that does not wait");
    }
    if (final && final->status >= 400 && final->status < 500 && final->status != 408 &&
        final->status != 429) {
        require(verdict.next == Next::stop, "a gate that does not know the id is asked again");
    }

    Callback callback;
    callback.body = std::string(input.rest());
    if (!name.empty()) {
        callback.fields.emplace_back(name, value);
    }
    ReportTerms called = terms;
    called.field = (flags & 2U) != 0 && !jsonPointerError(pointer) ? pointer : name;
    const auto state = callbackState(callback, called);
    require(!state || !state->empty(), "an empty state from a callback");
    if (!called.field.empty() && !called.field.starts_with('/')) {
        require(state == (value.empty() ? std::nullopt : std::optional<std::string>(value)),
                "a field's state that is not its value");
    }
    return 0;
}
