#pragma once

#include "dispatch/DeliveryTerms.h"
#include "dispatch/GateAnswer.h"
#include "dispatch/Outcome.h"

#include <string>

// The rules that turn a gate's answer into an outcome. They grow with the keys that gates may
// set about their answers; the answer itself is taken apart in GateAnswer.
namespace telvoro {

// What a gate's answer says of the request.
struct Verdict {
    Outcome outcome = Outcome::notConfirmed;
    std::string message; // UTF-8; see judgeAnswer
};

// Whether `bytes` hold the terms' reply string, in Windows-1251 or in the gate's encoding.
// False when the terms have none.
[[nodiscard]] bool holdsReply(std::string_view bytes, const DeliveryTerms& terms) noexcept;

// Judges `answer`, what a gate sent back to a request that went out whole, by its terms. The
// reply string is looked for (holdsReply) in the final answer's head and in its body, each
// on its own, and in the whole of an answer that is not HTTP. STATUS is the final answer's
// printableStatusLine, NAME and REPLY in UTF-8 from the terms' Windows-1251.
// - no byte came: not confirmed, "no answer";
// - a final status of 2xx: delivered with the message STATUS, unless a reply string is set
//   and not held: rejected, "Gate NAME answered "STATUS" without "REPLY"";
// - 3xx: delivered with STATUS when the reply string is set and held (an old form often
//   redirects to its thank-you page); else not confirmed, "STATUS, to LOCATION" with the
//   Location's printableStatusLine, or "STATUS" without one;
// - 400 and above: rejected, whatever the body says: "Gate NAME answered "STATUS"";
// - not HTTP (no final status line, or a cut or malformed one): delivered with the first
//   line's printableStatusLine when the reply string is set and held; else not confirmed,
//   "no final answer after "INTERIM"" (the last interim answer's status line) when interim
//   answers came, "no HTTP answer: "FIRST LINE"" otherwise.
[[nodiscard]] Verdict judgeAnswer(const GateAnswer& answer, const DeliveryTerms& terms);

} // namespace telvoro
