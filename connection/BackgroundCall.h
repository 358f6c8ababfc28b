#pragma once

#include <functional>
#include <memory>

class QObject;

namespace telvoro {

// One call of a function that may block (a lookup, reading a file that may sit on a hung
// mount) on a thread of its own, reported back to a QObject's thread. The thread is never
// joined, so a call that hangs (glibc gives up on a silent name server only after 10 s)
// delays neither the event loop nor the process's exit.
class BackgroundCall {
public:
    // Starts `work` on a detached worker and returns at once; once `work` has returned,
    // `done` runs on `receiver`'s thread, from its event loop. `work` may outlive the call
    // and the receiver: it touches neither, and leaves what it makes in storage that it
    // shares with `done`. Raises std::system_error when no thread can be started.
    BackgroundCall(std::function<void()> work, QObject& receiver, std::function<void()> done);
    // `done` is not called once the call is destroyed, whenever the worker finishes. Must
    // run no later than `receiver`'s destruction, on its thread.
    ~BackgroundCall();

    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

private:
    // Shared with the worker, which outlives the call when `work` hangs.
    struct Channel;
    std::shared_ptr<Channel> m_channel;
};

} // namespace telvoro
