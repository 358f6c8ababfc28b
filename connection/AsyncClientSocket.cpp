#include "connection/AsyncClientSocket.h"

#include <QPointer>
#include <stdexcept>
#include <utility>

namespace telvoro {

AsyncClientSocket::AsyncClientSocket(QObject* parent, HostResolver resolver)
    : QObject(parent), m_resolver(std::move(resolver)) {}

// The attempts, QObject children, go with it and report nothing.
AsyncClientSocket::~AsyncClientSocket() = default;

void AsyncClientSocket::deactivate() {
    const auto attempts = findChildren<GateConnection*>(Qt::FindDirectChildrenOnly);
    const QPointer<AsyncClientSocket> alive(this);
    for (GateConnection* attempt : attempts) {
        // an idle handler may have destroyed the socket and its attempts
        if (!alive) {
            return;
        }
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
    if (m_host.empty()) {
        throw std::runtime_error("No address specified");
    }
    // a QObject child of this socket, which deletes it
    new GateConnection(*this, m_host, m_port, std::move(request), m_resolver);
    ++m_pending;
}

void AsyncClientSocket::connectionEstablished(GateConnection& socket) {
    emit connected(this, &socket);
}

// The reports carry copies: a handler may run a modal loop in which the window, and with it
// this socket and the attempt, goes away.
void AsyncClientSocket::connectionEnded(const GateConnection& socket,
                                        GateConnection::Outcome outcome, std::string error) {
    --m_pending;
    const QPointer<AsyncClientSocket> alive(this);
    switch (outcome) {
    case GateConnection::Outcome::Sent: {
        const std::string host = socket.host();
        emit sent(host, socket.port(), socket.m_request.size());
        break;
    }
    case GateConnection::Outcome::Failed:
        emit failed(error);
        break;
    case GateConnection::Outcome::Dropped:
        break;
    }
    if (alive && m_pending == 0) {
        emit idle();
    }
}

} // namespace telvoro
