#pragma once

#include "answer/AttemptReport.h"
#include "answer/Outcome.h"
#include "batch/RecipientList.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a send to many numbers says: a line for each number, a line for each attempt that
// another follows, the progress and the summary. Names and numbers in UTF-8, each control
// byte of them and the backslash written as escapedBytes() writes them, so that a list or a
// catalogue cannot steer the terminal.
namespace telvoro {

// How a resumed run had left a number that is not sent again: delivered, not confirmed,
// started without an outcome (a request that may have gone out), or rejected.
enum class Resumed : std::uint8_t { delivered, notConfirmed, started, rejected };
inline constexpr std::size_t kResumedKinds = 4;

// How many numbers of a run came to what.
struct RunTally {
    std::size_t sent = 0;         // delivered
    std::size_t notConfirmed = 0; // went out whole, no answer says it was taken
    std::size_t failed = 0;       // rejected, not delivered, or a line that names no number
    std::size_t notStarted = 0;   // an interrupted run never tried them
    std::size_t duplicates = 0;   // numbers given again, sent once
    std::size_t stopListed = 0;   // on the stop list, never sent to
    std::array<std::size_t, kResumedKinds> resumed{}; // by Resumed: left alone by the resumed run

    // Counts a number that ended as `outcome`.
    void count(Outcome outcome) noexcept;
    [[nodiscard]] std::size_t numbers() const noexcept {
        std::size_t all = sent + notConfirmed + failed + notStarted + duplicates + stopListed;
        for (const std::size_t each : resumed) {
            all += each;
        }
        return all;
    }
};

// The line of a number that ended as `report` says, "NUMBER" followed by " (NAME)" when the
// list named it, GATE the report's gate:
//   delivered        "NUMBER: sent via GATE: MESSAGE"
//   not confirmed    "NUMBER: not confirmed via GATE: MESSAGE"
//   rejected, not delivered   "NUMBER: failed: MESSAGE"
// MESSAGE the report's, which ends in ", id ID" where the gate gave its id (judgeAnswer).
[[nodiscard]] std::string numberLine(const Recipient& recipient, const AttemptReport& report);

// The line of a list's line that names no number: "line N: failed: PROBLEM".
[[nodiscard]] std::string problemLine(const Recipient& recipient);

// "NUMBER: duplicate, sent once" and "NUMBER: not started", as numberLine() names a number.
[[nodiscard]] std::string duplicateLine(const Recipient& recipient);
[[nodiscard]] std::string notStartedLine(const Recipient& recipient);
// "NUMBER: on the stop list, not sent", likewise.
[[nodiscard]] std::string stopListedLine(const Recipient& recipient);
// "NUMBER: resumed as delivered: not resent" (or "as not confirmed", "as started", "as
// rejected"), likewise.
[[nodiscard]] std::string resumedLine(const Recipient& recipient, Resumed how);
// The words of `how`: "delivered", "not confirmed", "started", "rejected".
[[nodiscard]] std::string_view resumedName(Resumed how) noexcept;

// An attempt after which the message goes to the gate `next`: "NUMBER: GATE: MESSAGE, trying
// NEXT" (the number alone, without its name).
[[nodiscard]] std::string failoverLine(const Recipient& recipient, const AttemptReport& report,
                                       std::string_view next);
// A 429 after which the same gate is tried again: "NUMBER: GATE: MESSAGE, trying again in N s".
[[nodiscard]] std::string retryLine(const Recipient& recipient, const AttemptReport& report,
                                    std::chrono::seconds delay);

// "300 numbers: 295 sent, 2 not confirmed, 3 failed", the part of not confirmed ones only
// when there are any, then ", N not started", ", N duplicates" and ", N on the stop list"
// likewise ("1 number", "1 duplicate").
[[nodiscard]] std::string summaryLine(const RunTally& tally);

// The lines after the summary of a resumed run, one for each kind of number left alone that
// it met: "12 resumed as not confirmed: not resent" (as resumedName() words them), in the
// order of Resumed; none for a run of its own.
[[nodiscard]] std::vector<std::string> resumedSummaryLines(const RunTally& tally);

// The progress line of a run that has dealt with tally.numbers() of `total` numbers (nullopt:
// not known yet) after `elapsed`: "[#####     ] 150/300  sent 147  failed 3  00:12", a bar of
// ten for the part done, "  not confirmed N" after the sent ones when there are any, the
// time as MM:SS, or H:MM:SS from an hour on. Without a total, no bar and no "/TOTAL".
[[nodiscard]] std::string progressLine(const RunTally& tally, std::optional<std::size_t> total,
                                       std::chrono::seconds elapsed);

} // namespace telvoro
