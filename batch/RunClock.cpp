#include "batch/RunClock.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace telvoro {
namespace {

class SystemRunClock final : public RunClock {
public:
    SystemRunClock() {
        m_timer.setSingleShot(true);
        // a coarse timer may ring up to 5 % early
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // the ring may ask for the next one
            const std::function<void()> ring = std::exchange(m_ring, {});
            if (ring) {
                ring();
            }
        });
    }

    [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] std::chrono::system_clock::time_point date() const override {
        return std::chrono::system_clock::now();
    }
    void ringAt(TimePoint at, std::function<void()> ring) override {
        m_ring = std::move(ring);
        if (!m_ring) {
            m_timer.stop();
            return;
        }
        const auto wait = std::max(at - now(), TimePoint::duration::zero());
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    }

private:
    QTimer m_timer;
    std::function<void()> m_ring;
};

} // namespace

std::unique_ptr<RunClock> systemRunClock() {
    return std::make_unique<SystemRunClock>();
}

} // namespace telvoro
