#pragma once

#include "answer/AnswerKeys.h"
#include "catalogue/CatalogueRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// A gate's replyjson, taken apart: the value that the answer's JSON holds at the pointer when
// the gate took the message. Both UTF-8, as JSON is.
struct JsonRule {
    std::string pointer;
    std::string value;
};

// What a gate asks of the delivery of its request beyond its host and port, and what judging
// its answer needs, taken from its record with its paths resolved: the socket layer gets
// plain values and absolute paths and knows nothing of catalogues.
struct DeliveryTerms {
    std::string gateName;    // Windows-1251, as the gate is named; the outcome's messages name it
    bool tls = false;        // the connection is TLS, the chain and the host name verified
    std::string caFile;      // the absolute path (UTF-8) of PEM authorities trusted besides
                             // the system's; empty: none
    int timeoutSeconds = 30; // bounds each phase: connecting, each wait to write, the answer
    std::string replyString; // Windows-1251 bytes that a delivered answer holds; empty: none
    std::string encodedReplyString;      // the same in the gate's encoding (UTF-8, KOI8-R, ...),
                                         // which the answer may hold instead; empty: none other
    std::vector<StatusRange> okStatuses; // the final statuses that mean taken; empty: every 2xx
    std::optional<JsonRule> replyJson;   // nullopt: the body's JSON is not looked at
    std::optional<std::string> messageIdPointer; // where the body's JSON holds the gate's id
                                                 // for the message (UTF-8); nullopt: nowhere
    // Of the request, set by composition: every form in which its secret may have gone out
    // (GateRequest::secretForms), which the report masks in the gate's words; and its path,
    // by which a redirect to https is known for the gate's own.
    std::vector<std::string> secretForms;
    std::string requestPath;
    std::uint64_t tag = 0; // the caller's, handed back in the attempt's report unchanged
    // Of delivery reports: the SHA-256 (hex) of the token of the request's {reporturl},
    // handed back in the report for the record; empty: none. And whether the report keeps
    // the answer itself, as a status request's judge reads it.
    std::string reportTokenHash;
    bool keepsAnswer = false;
};

// The terms of `gate`, whose catalogues were read from `catalogueDirectory` (ending in its
// separator; empty: the working directory): its keys taken apart, caFile made absolute as
// catalogueValuePath finds it, secretForms and requestPath, which only the request knows,
// left empty. Raises std::runtime_error with answerKeyError()'s message for the first of
// okstatus, replyjson and messageid that no answer could be judged by, since a send through
// it could never say whether the gate took the message; and
// std::filesystem::filesystem_error when a relative path must be made absolute and the
// working directory cannot be found.
[[nodiscard]] DeliveryTerms deliveryTerms(const Gateway& gate, std::string_view catalogueDirectory);

// Why `gate`'s `key` ("okstatus", "replyjson" or "messageid") cannot be used, in the words of
// the error that stops a send through the gate (X the gate's name and V the value in UTF-8):
//   okstatus   "Gate X: okstatus=V is no list of HTTP statuses such as 200-202,204";
//   replyjson  "Gate X: replyjson=V is not POINTER=VALUE", or "Gate X: replyjson=V: its
//              pointer " and jsonPointerError()'s reason ("must be empty or begin with /");
//   messageid  "Gate X: messageid=V is no JSON pointer: it " and that reason.
// nullopt for a value that can be used, the empty value among them, and for any other key.
[[nodiscard]] std::optional<std::string> answerKeyError(const Gateway& gate, std::string_view key);

} // namespace telvoro
