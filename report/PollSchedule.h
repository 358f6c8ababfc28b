#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

// When a gate is asked for the report of a message: a pure function of the time since the
// send, so that the poller, the window and the tests agree on it to the second.
namespace telvoro {

// Poll `n` (from 0) falls this long after the send: 2, 5, 15 and 30 s, then every minute to
// 10 minutes (60 s to 600 s), then every 10 minutes (1200 s, 1800 s, ...).
[[nodiscard]] std::chrono::seconds pollOffset(std::size_t n) noexcept;

// The first poll that falls later than `elapsed` after the send and no later than
// `seekFor` after it; nullopt when none does.
[[nodiscard]] std::optional<std::chrono::seconds>
nextPollOffset(std::chrono::seconds elapsed, std::chrono::seconds seekFor) noexcept;

} // namespace telvoro
