#pragma once

#include "answer/AttemptFailure.h"
#include "answer/DeliveryTerms.h"
#include "answer/GateAnswer.h"
#include "answer/Outcome.h"
#include "catalogue/CatalogueRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// How one attempt ended, as the socket layer saw it.
struct AttemptEnd {
    // What ended it short of a whole answer: a failure, or the timeout while the answer was
    // awaited. nullopt when the gate closed, the answer was whole or kAnswerLimit bytes came.
    std::optional<Failure> failure;
    std::size_t bytesSent = 0;   // of the request, written to the connection
    bool requestWritten = false; // its last byte among them
    GateAnswer answer;           // what came back; empty unless the request went out whole
};

// What one attempt came to, as its callers report and record it.
struct AttemptReport {
    Outcome outcome = Outcome::notDelivered;
    // UTF-8. Delivered: the final answer's status line, with ", id ID" when the gate gave an
    // id, or the first line of an answer that is not HTTP; not confirmed: why not ("no
    // answer", "HTTP/1.1 302 Found, to /login"); rejected and not delivered: the error
    // message. As judgeAnswer words them.
    std::string message;
    // Delivered: the gate's id for the message, as judgeAnswer found it (UTF-8, as the JSON
    // held it), which the message quotes and the record keeps; nullopt otherwise.
    std::optional<std::string> messageId;
    bool requestWritten = false; // the request's last byte was written
    std::size_t bytesSent = 0;   // bytes of the request written
    int httpStatus = 0;          // the final answer's status; 0 when none came
    std::string statusLine;      // its printableStatusLine, followed by kAnswerCutMark when
                                 // the gate cut the answer (GateAnswer::cut); empty when none
                                 // came
    std::string location;        // its Location, printable likewise; empty without one
    std::string retryAfter;      // its Retry-After as sent (seconds or a date), its bytes
                                 // escaped as printableStatusLine escapes them but never cut;
                                 // empty without one
    std::string host;            // Windows-1251, as set for the attempt
    std::uint16_t port = 0;
    std::string gateName;        // Windows-1251, from the terms
    std::uint64_t tag = 0;       // from the terms
    std::string reportTokenHash; // from the terms
    // With the terms' keepsAnswer: what came back, its secret's forms masked; else nullopt.
    std::optional<GateAnswer> answer;
};

// What follows the reason of a send not confirmed when a gate without TLS answered with a
// redirect (3xx) whose Location is https to the gate's host, at any port, and to the
// request's path.
inline constexpr std::string_view kMovedToHttps = "; the gate moved to https: set tls=1";

// The report of an attempt to `host` and `port` under `terms` that ended as `end` says: not
// delivered, in failureText's words, when the request did not go out whole; not confirmed
// when nothing came back ("no answer", or failureText's words for what ended the wait); else
// judgeAnswer's verdict, whatever ended the reading, and kMovedToHttps where it applies. The
// answer is judged, and its status line, Location, Retry-After and id taken, with every form
// of the secret in terms.secretForms masked (maskedSecrets): what the gate echoes of the
// secret is neither shown nor taken for its word.
[[nodiscard]] AttemptReport reportAttempt(const AttemptEnd& end, std::string_view host,
                                          std::uint16_t port, const DeliveryTerms& terms);

// The report of a send through `gate` that failed before anything was handed to the socket
// (its request could not be composed, its secret is missing, the text is over its maxparts):
// not delivered with `message`, nothing written, the gate's host, port and name; without a
// gate (none bears the name, or the number has none), an empty host and `gateName` as given.
[[nodiscard]] AttemptReport reportBeforeSending(const Gateway* gate, std::string_view gateName,
                                                std::string message);

} // namespace telvoro
