#include "connection/GateConnection.h"

#include "connection/AsyncClientSocket.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace telvoro {
namespace {

std::string lookupError(int code, const std::string& text) {
    return "Windows socket error: " + text + " (" + std::to_string(code) +
           "), on API 'ASync Lookup'";
}

std::string asynchronousError(int code) {
    return "Asynchronous socket error " + std::to_string(code);
}

std::string sendError(int code) {
    return "Windows socket error: " + std::string(std::strerror(code)) + " (" +
           std::to_string(code) + "), on API 'send'";
}

} // namespace

GateConnection::GateConnection(AsyncClientSocket& owner, std::string host, std::uint16_t port,
                               std::string request, const HostResolver& resolver)
    : QObject(&owner), m_owner(owner), m_host(std::move(host)), m_port(port),
      m_request(std::move(request)),
      m_lookup(resolver, m_host, m_port, *this,
               [this](LookupResult result) { lookedUp(std::move(result)); }) {}

GateConnection::~GateConnection() {
    closeDescriptor();
}

void GateConnection::sendRequestAndClose() {
    if (m_state != State::Connected) {
        return;
    }
    m_state = State::Sending;
    writeRest();
}

void GateConnection::drop() {
    if (m_state == State::Connected) {
        finish(Outcome::Dropped);
    }
}

void GateConnection::lookedUp(LookupResult result) {
    if (result.error != 0) {
        finish(Outcome::Failed, lookupError(result.error, result.errorText));
        return;
    }
    m_addresses = std::move(result.addresses);
    m_lastError = lookupError(EAI_NONAME, ::gai_strerror(EAI_NONAME));
    m_state = State::Connecting;
    connectNext();
}

// The addresses are tried in the resolver's order, as any client of getaddrinfo does:
// "localhost" may give ::1 first to a server that listens on 127.0.0.1 only.
void GateConnection::connectNext() {
    while (m_nextAddress < m_addresses.size()) {
        const GateAddress& address = m_addresses[m_nextAddress++];
        m_descriptor =
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_descriptor < 0) {
            m_lastError = "Can't create new socket";
            continue;
        }
        const auto* target = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(m_descriptor, target, address.length) == 0) {
            writable();
            return;
        }
        // an interrupted non-blocking connect goes on in the background like EINPROGRESS
        if (errno == EINPROGRESS || errno == EINTR) {
            watchWritable();
            return;
        }
        m_lastError = asynchronousError(errno);
        closeDescriptor();
    }
    finish(Outcome::Failed, m_lastError);
}

void GateConnection::writable() {
    if (m_state == State::Sending) {
        writeRest();
        return;
    }
    if (m_state != State::Connecting) {
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        m_lastError = asynchronousError(error);
        closeDescriptor();
        connectNext();
        return;
    }
    m_state = State::Connected;
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
    m_owner.connectionEstablished(*this);
}

// The system may take fewer bytes than offered; the rest waits for the descriptor to become
// writable again, and the connection is closed only once every byte has been handed over.
void GateConnection::writeRest() {
    while (m_written < m_request.size()) {
        const ssize_t taken = ::send(m_descriptor, m_request.data() + m_written,
                                     m_request.size() - m_written, MSG_NOSIGNAL);
        if (taken >= 0) {
            m_written += static_cast<std::size_t>(taken);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            watchWritable();
            return;
        } else if (errno != EINTR) {
            finish(Outcome::Failed, sendError(errno));
            return;
        }
    }
    finish(Outcome::Sent);
}

void GateConnection::watchWritable() {
    if (m_notifier == nullptr) {
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &GateConnection::writable);
    }
    m_notifier->setEnabled(true);
}

void GateConnection::closeDescriptor() noexcept {
    if (m_notifier != nullptr) {
        // it may be the sender of the signal that is running now
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_descriptor >= 0) {
        // no retry on EINTR: Linux has released the descriptor either way
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

void GateConnection::finish(Outcome outcome, std::string error) {
    closeDescriptor();
    m_state = State::Closed;
    // it may be inside its own signal handlers now; the event loop deletes it later
    deleteLater();
    m_owner.connectionEnded(*this, outcome, std::move(error));
}

} // namespace telvoro
