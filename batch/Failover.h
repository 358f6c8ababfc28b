#pragma once

#include "answer/AttemptReport.h"
#include "dispatch/MessageValues.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a send to many numbers does after an attempt that did not deliver: the next of the
// operator's gates, the same gate again after a 429, or nothing. Pure rules, so that what may
// cost a second paid message is decided in one place and tested without a socket.
namespace telvoro {

// Whether the message may go to another gate after `report`, since no gate can have taken
// it: it was not delivered, its request never having gone out whole, or the gate rejected it
// with 408, 429 or a 5xx, which say "not now" rather than "not this". False for everything
// else: any other rejection, which another gate of the same account would refuse too, or
// whose gate may have taken the message (a 2xx without the reply string), and a request that
// went out whole but is not confirmed, which the first gate may have taken.
[[nodiscard]] bool allowsFailover(const AttemptReport& report) noexcept;

// The gates, in order and each once, that a number is sent through: `detected` is its
// window values after detectOperator(), `named` the gate named on the command line (nullopt
// for "auto": the operator's first gate). Without `failover` the first alone; with it, then
// the operator's list after it: for "auto" the rest of the list, for a named gate the list
// after the first time it holds that name (none when it does not). Empty for "auto" when
// the list is.
[[nodiscard]] std::vector<std::string>
gatesToTry(const MessageValues& detected, const std::optional<std::string>& named, bool failover);

// The seconds that a Retry-After value asks for at `now`: its delta-seconds (seconds::max()
// for digits too many for a number), or the time to its HTTP-date (IMF-fixdate, "Sun, 06 Nov
// 1994 08:49:37 GMT"), 0 for one that has passed; nullopt for an empty value or one of any
// other form.
[[nodiscard]] std::optional<std::chrono::seconds>
retryAfterSeconds(std::string_view value, std::chrono::system_clock::time_point now);

// After a 429 from a gate with `timeoutSeconds`, how long to wait before the one more try
// through the same gate: its Retry-After, 1 s when it has none (or one of no known form);
// nullopt, no second try, when that is longer than the timeout, and for any report that is
// no 429.
[[nodiscard]] std::optional<std::chrono::seconds>
retryDelay(const AttemptReport& report, int timeoutSeconds,
           std::chrono::system_clock::time_point now);

} // namespace telvoro
