/*
 * Checks when a sent message's status is polled, given as seconds since the start. pollOffset
 * lists the steps by index, and nextPollOffset picks the first one later than the time elapsed, or
 * none beyond the seeking time. The last test ties the two together by walking the list.
 */
#include "report/PollSchedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace telvoro {
namespace {

using std::chrono::seconds;

TEST(PollSchedule, TwoFiveFifteenThirtyThenEveryMinuteToTenThenEveryTen) {
    std::vector<long> first;
    for (std::size_t n = 0; n < 17; ++n) {
        first.push_back(pollOffset(n).count());
    }
    EXPECT_EQ(first, (std::vector<long>{2, 5, 15, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540,
                                        600, 1200, 1800, 2400}));
}

// Later is strict and the limit is inclusive: at 600 the next poll is 1200, and 86400 is still
// allowed when seeking for 86400.
TEST(PollSchedule, TheNextPollIsTheFirstAfterTheTimeElapsedWithinTheSeekingTime) {
    const struct {
        long elapsed;
        long seekFor;
        std::optional<long> next;
    } cases[] = {
        {0, 86400, 2},
        {2, 86400, 5},
        {4, 86400, 5},
        {30, 86400, 60},
        {599, 86400, 600},
        {600, 86400, 1200},
        {1199, 86400, 1200},
        {86399, 86400, 86400},
        {86400, 86400, std::nullopt},
        {31, 60, 60},
        {61, 100, std::nullopt},
        {0, 1, std::nullopt},
        {10'000'000, 20'000'000, 10'000'200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const auto next = nextPollOffset(seconds(c.elapsed), seconds(c.seekFor));
        EXPECT_EQ(next ? std::optional(next->count()) : std::nullopt, c.next);
    }
}

// Every step that the count skips to is one that the plain walk reaches.
TEST(PollSchedule, TheCountedStepIsTheWalkedOne) {
    // Steps of 7 also land exactly on an offset, as at 4200, where the strict comparison matters.
    for (long elapsed = 0; elapsed < 20'000; elapsed += 7) {
        std::size_t n = 0;
        while (pollOffset(n).count() <= elapsed) {
            ++n;
        }
        ASSERT_EQ(nextPollOffset(seconds(elapsed), seconds(86400)), pollOffset(n)) << elapsed;
    }
}

} // namespace
} // namespace telvoro
