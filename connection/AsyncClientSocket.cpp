#include "connection/AsyncClientSocket.h"

#include <utility>

namespace telvoro {

AsyncClientSocket::AsyncClientSocket(QObject* parent, HostResolver resolver)
    : QObject(parent), m_resolver(std::move(resolver)) {}

// The attempts, QObject children, go with it and report nothing.
AsyncClientSocket::~AsyncClientSocket() = default;

void AsyncClientSocket::deactivate() {
    for (GateAttempt* attempt : findChildren<GateAttempt*>(Qt::FindDirectChildrenOnly)) {
        attempt->drop();
    }
}

void AsyncClientSocket::start(Delivery delivery) {
    // a QObject child of this socket, which deletes it
    new GateAttempt(*this, std::move(delivery), m_resolver);
    ++m_pending;
}

void AsyncClientSocket::attemptEstablished(GateAttempt& attempt) {
    emit connected(this, &attempt);
}

void AsyncClientSocket::attemptFinished(std::optional<AttemptReport> report) {
    --m_pending;
    if (report) {
        emit attemptEnded(*report);
    }
    if (m_pending == 0) {
        emit idle();
    }
}

} // namespace telvoro
