#pragma once

#include "answer/DeliveryTerms.h"
#include "answer/GateAnswer.h"
#include "answer/Outcome.h"

#include <optional>
#include <string>
#include <string_view>

// The rules that turn a gate's answer into an outcome. They grow with the keys that gates may
// set about their answers; the answer itself is taken apart in GateAnswer.
namespace telvoro {

// What a gate's answer says of the request.
struct Verdict {
    Outcome outcome = Outcome::notConfirmed;
    std::string message; // UTF-8; see judgeAnswer
    // Delivered: the gate's id for the message, a string's characters (UTF-8) or a number's
    // JSON text where the terms' messageIdPointer finds one in a body that came whole.
    std::optional<std::string> messageId;
};

// What ends the message of an answer whose head or body the gate cut (GateAnswer::cut), which
// its status alone judged, and the status line that reports and records it.
inline constexpr std::string_view kAnswerCutMark = " (answer cut)";

// Whether `bytes` hold the terms' reply string, in Windows-1251 or in the gate's encoding.
// False when the terms have none.
[[nodiscard]] bool holdsReply(std::string_view bytes, const DeliveryTerms& terms) noexcept;

// Judges `answer`, what a gate sent back to a request that went out whole, by its terms: its
// final status (a 2xx, or one that the terms' okStatuses list), then the reply string
// (holdsReply, in the head and in the body each on its own) and the reply JSON (AnswerJson).
// An answer not read whole confirms nothing that its missing part could decide; an unlisted
// 3xx is delivered only where an old form redirects to its thank-you page (no okStatuses, a
// reply string held). The message is what the user reads: for a delivered final answer its
// printableStatusLine, ending in ", id ID" for the gate's id and in kAnswerCutMark for an
// answer that the gate cut; else the reason, worded in AnswerRules.cpp beside the rule that
// decides it (OutcomeTest's and AnswerJsonTest's tables hold each case).
[[nodiscard]] Verdict judgeAnswer(const GateAnswer& answer, const DeliveryTerms& terms);

} // namespace telvoro
