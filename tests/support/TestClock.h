#pragma once

#include "batch/RunClock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace telvoro::testing {

using namespace std::chrono_literals;

// A clock that moves only when the test moves it; its date is 2030-01-01 12:00:00 UTC at its
// start.
class TestClock final : public RunClock {
public:
    [[nodiscard]] TimePoint now() const override { return m_now; }
    [[nodiscard]] std::chrono::system_clock::time_point date() const override {
        return std::chrono::sys_days{std::chrono::year{2030} / 1 / 1} + 12h + (m_now - kStart);
    }
    void ringAt(TimePoint at, std::function<void()> ring) override {
        m_at = at;
        m_ring = std::move(ring);
    }

    // Moves the clock on, ringing once it reaches the time the run asked for.
    void advance(std::chrono::milliseconds step) {
        m_now += step;
        if (m_ring && m_now >= m_at) {
            std::exchange(m_ring, {})();
        }
    }
    // How long until the run wants to be woken; nullopt when it asked for nothing.
    [[nodiscard]] std::optional<std::chrono::milliseconds> ringsIn() const {
        if (!m_ring) {
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_at - m_now);
    }

private:
    static constexpr TimePoint kStart = TimePoint{} + 1h;
    TimePoint m_now = kStart;
    TimePoint m_at;
    std::function<void()> m_ring;
};

} // namespace telvoro::testing
