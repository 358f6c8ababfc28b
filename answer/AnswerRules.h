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
    // Delivered: the gate's id for the message, as the terms' messageIdPointer finds it in
    // the body's JSON: a string's characters (UTF-8), or a number's JSON text; nullopt
    // without such a pointer, where the body holds no string or number there, or where the
    // gate cut the body.
    std::optional<std::string> messageId;
};

// What ends the message of an answer whose head or body the gate cut (GateAnswer::cut), which
// its status alone judged, and the status line that reports and records it.
inline constexpr std::string_view kAnswerCutMark = " (answer cut)";

// Whether `bytes` hold the terms' reply string, in Windows-1251 or in the gate's encoding.
// False when the terms have none.
[[nodiscard]] bool holdsReply(std::string_view bytes, const DeliveryTerms& terms) noexcept;

// Judges `answer`, what a gate sent back to a request that went out whole, by its terms. A
// final status is listed when the terms' okStatuses hold it, or, without okStatuses, when it
// is a 2xx. The reply string is looked for (holdsReply) in the final answer's head and in its
// body, each on its own, and in the whole of an answer that is not HTTP; the reply JSON in
// the final answer's body (AnswerJson). STATUS is the final answer's printableStatusLine,
// NAME and REPLY in UTF-8 from the terms' Windows-1251, POINTER the reply JSON's.
// - no byte came: not confirmed, "no answer";
// - a listed status of an answer not read whole: not confirmed, "the answer was cut" when
//   its head was cut, or its body while the reply JSON or a reply string that the head does
//   not hold must judge it; "the answer's Content-Length is invalid" when its framing is
//   (Framing::invalidLength). A body cut by kAnswerLimit is judged as far as it came.
// - else a listed status: delivered when every rule that the terms set holds, else rejected,
//   by the first rule that fails:
//   - the reply string is not held: "Gate NAME answered "STATUS" without "REPLY"";
//   - the body is no JSON: "Gate NAME answered "STATUS" without a JSON body";
//   - it holds nothing at the pointer: "Gate NAME answered "STATUS" without POINTER";
//   - it holds another value: "Gate NAME answered "STATUS" with POINTER VALUE", VALUE as
//     JsonValue::text writes it ("4" in its quotes, 4, "an object"), cut after
//     kStatusLineLimit bytes with "...";
// - an unlisted 3xx: delivered when the terms list no statuses, set a reply string, every
//   rule that they set holds (an old form often redirects to its thank-you page), and the
//   answer was read whole as a listed status needs it; else not confirmed, "STATUS, to
//   LOCATION" with the Location's printableStatusLine, or "STATUS" without one;
// - any other unlisted status: rejected, "Gate NAME answered "STATUS"", whatever the body
//   says; with okStatuses, followed by " not in " and statusListText of them;
// - not HTTP (no final status line, or a cut or malformed one): delivered with the first
//   line's printableStatusLine when the terms list no statuses and set no reply JSON, and
//   the reply string is set and held; else not confirmed, "no final answer after
//   "INTERIM"" (the last interim answer's status line) when interim answers came, "no HTTP
//   answer: "FIRST LINE"" otherwise.
// A delivered final answer's message ends in ", id ID" when the verdict has a messageId
// ("HTTP/1.1 201 Created, id 17"), ID with every byte outside printable ASCII, and the
// backslash, as "\xNN" (escapedBytes, HighBytes::escaped), cut after kStatusLineLimit of its
// bytes with "...". The message of an answer cut (GateAnswer::cut) that its status judged
// ends in kAnswerCutMark ("HTTP/1.1 200 OK (answer cut)").
[[nodiscard]] Verdict judgeAnswer(const GateAnswer& answer, const DeliveryTerms& terms);

} // namespace telvoro
