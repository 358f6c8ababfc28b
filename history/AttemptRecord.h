#pragma once

#include "answer/AttemptReport.h"
#include "answer/Outcome.h"
#include "history/SentRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The outcome as the record names it: "delivered", "rejected", "unconfirmed" or
// "undelivered".
[[nodiscard]] std::string_view outcomeName(Outcome outcome) noexcept;

// Who an attempt was for and what it carried, as the sender knew it.
struct AttemptSubject {
    std::string number;              // Windows-1251, as typed
    std::optional<std::string> name; // UTF-8, as a list gave it
    std::string operatorName;        // Windows-1251; empty when none was detected
    std::optional<std::string> text; // Windows-1251; nullopt: the text is not kept
    std::optional<std::string> run;  // the run of many numbers it is of; nullopt: none
    std::optional<std::string> e164; // the number's E.164 form, when it could be read
};

// The record of the attempt that `report` tells of, for `subject`, at `time`: every text in
// UTF-8, the server as endpointText writes it (empty without a host), the status line, the
// gate's id (AttemptReport::messageId), the hash of its report token, and the report's
// message as the error unless it was delivered; for an attempt of a run, the run and the
// report's tag as its request. Nothing of the request is taken, so no secret can be.
[[nodiscard]] SentRecord attemptRecord(const AttemptReport& report, const AttemptSubject& subject,
                                       std::chrono::sys_seconds time);

// The note that request `request` of subject.run is about to go out through the gate
// `gateName` (Windows-1251) at `server` ("HOST:PORT"), at `time`: kind "started", every text
// in UTF-8.
[[nodiscard]] SentRecord startedRecord(const AttemptSubject& subject, std::string_view gateName,
                                       std::string server, std::uint64_t request,
                                       std::chrono::sys_seconds time);

} // namespace telvoro
