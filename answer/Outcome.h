#pragma once

#include <algorithm>
#include <cstdint>

namespace telvoro {

// What became of one attempt to send a message, from best to worst.
enum class Outcome : std::uint8_t {
    delivered,    // the gate's final answer says it took the message
    notConfirmed, // the request went out whole, but no final answer says whether it was taken
    rejected,     // the gate's final answer says it did not take it
    notDelivered, // the request did not go out whole
};

// The less good of two outcomes: what a send of several attempts came to.
[[nodiscard]] constexpr Outcome leastGood(Outcome a, Outcome b) noexcept {
    return std::max(a, b);
}

} // namespace telvoro
