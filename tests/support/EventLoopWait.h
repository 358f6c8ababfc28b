#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace telvoro::testing {

constexpr int waitMilliseconds = 20000;

// Runs the event loop until `done` holds, looking every millisecond, since some conditions
// change on a gate's thread; false when it still does not hold after 20 s.
inline bool waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(waitMilliseconds, &loop, &QEventLoop::quit);
    tick.start(1);
    if (!done()) {
        loop.exec();
    }
    return done();
}

} // namespace telvoro::testing
