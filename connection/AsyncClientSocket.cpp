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

void AsyncClientSocket::setHost(std::string_view host) {
    m_host = host;
}

void AsyncClientSocket::setPort(std::uint16_t port) {
    m_port = port;
}

void AsyncClientSocket::setDelivery(const DeliveryTerms& terms) {
    m_terms = terms;
}

void AsyncClientSocket::activate(std::string request) {
    // a QObject child of this socket, which deletes it
    new GateAttempt(*this, m_host, m_port, std::move(request), m_terms, m_resolver);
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
