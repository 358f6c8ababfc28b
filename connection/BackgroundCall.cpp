#include "connection/BackgroundCall.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>
#include <utility>

namespace telvoro {

struct BackgroundCall::Channel {
    std::mutex mutex;
    QObject* receiver = nullptr; // null once the call is gone
};

BackgroundCall::BackgroundCall(std::function<void()> work, QObject& receiver,
                               std::function<void()> done)
    : m_channel(std::make_shared<Channel>()) {
    m_channel->receiver = &receiver;
    std::thread worker([channel = m_channel, work = std::move(work), done = std::move(done)] {
        work();
        // Under the lock the receiver cannot be destroyed between the check and the post.
        const std::lock_guard lock(channel->mutex);
        if (channel->receiver != nullptr) {
            QMetaObject::invokeMethod(
                channel->receiver,
                [channel, done] {
                    // the call may have gone while the report waited in the queue
                    if (channel->receiver != nullptr) {
                        done();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    worker.detach();
}

BackgroundCall::~BackgroundCall() {
    const std::lock_guard lock(m_channel->mutex);
    m_channel->receiver = nullptr;
}

} // namespace telvoro
