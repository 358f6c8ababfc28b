#include "connection/HostLookup.h"

#include <QMetaObject>
#include <QObject>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <thread>
#include <utility>

namespace telvoro {

struct HostLookup::Channel {
    std::mutex mutex;
    QObject* receiver = nullptr; // null once the lookup is gone
};

LookupResult resolveHost(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // No AI_ADDRCONFIG: it drops 127.0.0.1 on a machine whose only IPv4 address is loopback.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    LookupResult result;
    result.error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (result.error != 0) {
        result.errorText = ::gai_strerror(result.error);
        return result;
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        GateAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return result;
}

HostLookup::HostLookup(const HostResolver& resolver, std::string host, std::uint16_t port,
                       QObject& receiver, Done done)
    : m_channel(std::make_shared<Channel>()) {
    m_channel->receiver = &receiver;
    std::thread worker(
        [channel = m_channel, resolver, host = std::move(host), port, done = std::move(done)] {
            auto result = std::make_shared<LookupResult>(resolver(host, port));
            // Under the lock the receiver cannot be destroyed between the check and the post.
            const std::lock_guard lock(channel->mutex);
            if (channel->receiver != nullptr) {
                QMetaObject::invokeMethod(
                    channel->receiver,
                    [channel, done, result] {
                        // the lookup may have gone while the result waited in the queue
                        if (channel->receiver != nullptr) {
                            done(std::move(*result));
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    worker.detach();
}

HostLookup::~HostLookup() {
    const std::lock_guard lock(m_channel->mutex);
    m_channel->receiver = nullptr;
}

} // namespace telvoro
