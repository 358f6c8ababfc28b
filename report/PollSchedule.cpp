#include "report/PollSchedule.h"

#include <array>

namespace telvoro {
namespace {

using std::chrono::seconds;

constexpr std::array kFirst{seconds(2), seconds(5), seconds(15), seconds(30)};
constexpr seconds kMinute(60);
constexpr seconds kTenMinutes(600);
// the polls of every minute, from 60 s to 600 s
constexpr std::size_t kMinutes = 10;

} // namespace

seconds pollOffset(std::size_t n) noexcept {
    if (n < kFirst.size()) {
        return kFirst[n];
    }
    n -= kFirst.size();
    if (n < kMinutes) {
        return kMinute * static_cast<long>(n + 1);
    }
    return kTenMinutes * static_cast<long>(n - kMinutes + 2);
}

std::optional<seconds> nextPollOffset(seconds elapsed, seconds seekFor) noexcept {
    // the steps after the first fourteen are 600 s apart: the one after `elapsed` is counted,
    // not searched
    std::size_t n = 0;
    if (elapsed >= kTenMinutes) {
        n = kFirst.size() + kMinutes - 1 + static_cast<std::size_t>(elapsed / kTenMinutes);
    }
    while (pollOffset(n) <= elapsed) {
        ++n;
    }
    const seconds next = pollOffset(n);
    if (next > seekFor) {
        return std::nullopt;
    }
    return next;
}

} // namespace telvoro
