#include "connection/AsyncClientSocket.h"

#include "catalogue/CatalogueDirectory.h"

#include <stdexcept>
#include <utility>

namespace telvoro {

AsyncClientSocket::AsyncClientSocket(QObject* parent, HostResolver resolver)
    : QObject(parent), m_resolver(std::move(resolver)) {}

// The attempts, QObject children, go with it and report nothing.
AsyncClientSocket::~AsyncClientSocket() = default;

void AsyncClientSocket::setCatalogueDirectory(std::string directory) {
    m_catalogueDirectory = std::move(directory);
}

void AsyncClientSocket::deactivate() {
    for (GateConnection* attempt : findChildren<GateConnection*>(Qt::FindDirectChildrenOnly)) {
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
    new GateConnection(*this, m_host, m_port, std::move(request), m_terms,
                       catalogueValuePath(m_catalogueDirectory, m_terms.caFile), m_resolver);
    ++m_pending;
}

void AsyncClientSocket::connectionEstablished(GateConnection& socket) {
    emit connected(this, &socket);
}

void AsyncClientSocket::connectionEnded(const GateConnection& socket,
                                        GateConnection::Outcome outcome, std::string text) {
    --m_pending;
    switch (outcome) {
    case GateConnection::Outcome::Delivered:
        emit delivered(socket.host(), socket.port(), socket.m_request.size(), text);
        break;
    case GateConnection::Outcome::Failed:
        emit failed(text);
        break;
    case GateConnection::Outcome::Dropped:
        break;
    }
    if (m_pending == 0) {
        emit idle();
    }
}

} // namespace telvoro
