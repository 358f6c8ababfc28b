#pragma once

#include "answer/AttemptReport.h"
#include "report/ReportTerms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a gate's report of a message says, from its status answer (polling) or its callback
// to the report listener, by the gate's ReportTerms. Pure functions, tested as tables.
namespace telvoro {

// What a state means, from best to worst of the final ones; pending is not final.
enum class ReportKind : std::uint8_t { delivered, failed, pending };

// The record's word for it: "delivered", "failed" or "pending".
[[nodiscard]] std::string_view reportName(ReportKind kind) noexcept;
// The kind that reportName() gives `name`; nullopt for any other word.
[[nodiscard]] std::optional<ReportKind> reportKindNamed(std::string_view name) noexcept;

[[nodiscard]] constexpr bool isFinal(ReportKind kind) noexcept {
    return kind != ReportKind::pending;
}

// A state as the terms read it: delivered when statusdelivered lists it, else failed when
// statusfailed does, else pending; compared in any ASCII letter case.
[[nodiscard]] ReportKind stateKind(std::string_view state, const ReportTerms& terms) noexcept;

// What the answer to one status request says, and what polling does next.
struct StatusVerdict {
    enum class Next : std::uint8_t {
        report,     // `state` is the message's state now
        nextStep,   // no state this time: a failure, a 408 or a 5xx; the next step asks again
        retryAfter, // a 429: the next request waits for `retryAfter`
        stop,       // a 4xx that says the gate does not know the id: polling it ends
    };
    Next next = Next::nextStep;
    std::string state; // UTF-8, as the answer held it; for `report`
    ReportKind kind = ReportKind::pending;
    std::string retryAfter; // the 429's Retry-After as AttemptReport keeps it; may be empty
    // For the user, after "report: ": why there is no state, or why polling ends
    // ("the gate does not know id 17", "the answer holds no state", the failure's message,
    // "HTTP/1.1 503 Service Unavailable"); empty for `report`.
    std::string message;
};

// The message of an answer without a state.
inline constexpr std::string_view kNoStateMessage = "the answer holds no state";

// Judges `attempt`, the report of a status request for the message `id` (UTF-8) that kept
// its answer (DeliveryTerms::keepsAnswer):
// - no final HTTP answer (nothing written, nothing or no HTTP came back, a failure before
//   the answer): nextStep, with the attempt's message, or kNoStateMessage for an answer that
//   is not HTTP;
// - 429: retryAfter; 408, a 3xx and a 5xx: nextStep with the status line; any other status
//   of 400 and above: stop, "the gate does not know id ID" (ID escaped as escapedBytes
//   writes high bytes);
// - a 2xx: the state at the terms' statePointer in the body's JSON
//   (a string's characters, a number's JSON text, true or false), or without a pointer the
//   body's first line without the blanks around it: report, its kind by stateKind();
//   nextStep with kNoStateMessage for a body cut by the gate, no JSON, nothing there (or
//   null, an object or an array), or an empty first line.
[[nodiscard]] StatusVerdict judgeStatusAnswer(const AttemptReport& attempt, std::string_view id,
                                              const ReportTerms& terms);

// What a callback to the report listener brought: its query's fields and those of a form
// body (application/x-www-form-urlencoded), decoded, in order, the query's first; and its
// body as it came.
struct Callback {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
};

// The state that `callback` gives by the terms' field: for "/POINTER" the value there in
// the body's JSON as judgeStatusAnswer reads one; for a name the first field of that name;
// without a field the body's first line without its blanks. nullopt where that holds
// nothing, or an empty state.
[[nodiscard]] std::optional<std::string> callbackState(const Callback& callback,
                                                       const ReportTerms& terms);

} // namespace telvoro
