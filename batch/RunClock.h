#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace telvoro {

// The time that a send to many numbers keeps: when its attempts may start, when a second try
// is due, and the date that a Retry-After is read against. A run keeps the system's
// (systemRunClock); a test keeps one that it moves itself.
class RunClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~RunClock() = default;

    [[nodiscard]] virtual TimePoint now() const = 0;
    [[nodiscard]] virtual std::chrono::system_clock::time_point date() const = 0;
    // Has `ring` called once, from the event loop, when now() has reached `at`, in place of
    // whatever was asked before; an empty `ring` asks for nothing.
    virtual void ringAt(TimePoint at, std::function<void()> ring) = 0;
};

// The system's steady clock and date, ringing through a timer of the calling thread's event
// loop.
[[nodiscard]] std::unique_ptr<RunClock> systemRunClock();

} // namespace telvoro
