#pragma once

#include "answer/AttemptReport.h"
#include "answer/Outcome.h"
#include "history/SentRecord.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The outcome as the record names it: "delivered", "rejected", "unconfirmed" or
// "undelivered".
[[nodiscard]] std::string_view outcomeName(Outcome outcome) noexcept;

// Who an attempt was for and what it carried, as the sender knew it.
struct AttemptSubject {
    std::string number;              // Windows-1251, as sent
    std::optional<std::string> name; // UTF-8, as a list gave it
    std::string operatorName;        // Windows-1251; empty when none was detected
    std::optional<std::string> text; // Windows-1251; nullopt: the text is not kept
};

// The record of the attempt that `report` tells of, for `subject`, at `time`: every text in
// UTF-8, the server as endpointText writes it (empty without a host), the status line, the
// gate's id (AttemptReport::messageId), the hash of its report token, and the report's
// message as the error unless it was delivered. Nothing of the request is taken, so no
// secret can be.
[[nodiscard]] SentRecord attemptRecord(const AttemptReport& report, const AttemptSubject& subject,
                                       std::chrono::sys_seconds time);

} // namespace telvoro
