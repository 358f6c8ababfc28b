/*
 * Runs one request to a gate as a state machine, driven by a lookup callback, two notifiers on one
 * descriptor and a single-shot timer. The lookup result starts the connection; after that,
 * progress sends each notifier activation to the handler for m_state. A handler works until the
 * descriptor would block, asks waitFor for the direction it needs and returns. The request goes
 * out only once established has told the owner and sendRequest is called. Outcomes reach the owner
 * through finish, which releases the session and descriptor first.
 */
#include "connection/GateConnection.h"

#include "connection/AsyncClientSocket.h"
#include "dispatch/GateAnswer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <utility>

namespace telvoro {
namespace {

using Kind = TransferStep::Kind;

std::string lookupError(int code, const std::string& text) {
    return "Windows socket error: " + text + " (" + std::to_string(code) +
           "), on API 'ASync Lookup'";
}

std::string asynchronousError(int code) {
    return "Asynchronous socket error " + std::to_string(code);
}

std::string socketError(int code, const char* api) {
    return "Windows socket error: " + std::string(std::strerror(code)) + " (" +
           std::to_string(code) + "), on API '" + api + "'";
}

// A timer takes an int of milliseconds; a longer timeout than that (24 days) never ends.
std::chrono::milliseconds phaseLimit(int seconds) {
    // The clamp comes before the multiplication, which is done in long long, so the product still
    // fits a timer's int: 30 s gives 30000 ms, while 3000000 s is cut to 2147483 s, or 2147483000
    // ms.
    return std::chrono::milliseconds(std::min<long long>(seconds, INT_MAX / 1000) * 1000);
}

// What one send or recv of a plain connection came to.
TransferStep plainStep(ssize_t result, Kind wait) {
    // A positive result and an interrupted call both leave `kind` at its default; the interrupted
    // one adds no bytes, so the caller's loop simply repeats the call.
    TransferStep step;
    if (result > 0) {
        step.bytes = static_cast<std::size_t>(result);
    } else if (result == 0) {
        step.kind = Kind::Closed;
    } else if (errno == EAGAIN) { // EWOULDBLOCK on Linux
        step.kind = wait;
    } else if (errno != EINTR) {
        step.kind = Kind::SystemError;
        step.systemError = errno;
    }
    return step;
}

} // namespace

// The lookup starts in the initializer list, and its argument reads m_host because `host` has
// already been moved from. Its callback arrives through the event loop, so lookedUp finds the
// timer and the TLS outcome already set up by the body.
GateConnection::GateConnection(AsyncClientSocket& owner, std::string host, std::uint16_t port,
                               std::string request, DeliveryTerms terms, std::string caFile,
                               const HostResolver& resolver)
    : QObject(&owner), m_owner(owner), m_host(std::move(host)), m_port(port),
      m_request(std::move(request)), m_terms(std::move(terms)), m_caFile(std::move(caFile)),
      m_lookup(resolver, std::string(resolverHost(m_host)), m_port, *this,
               [this](LookupResult result) { lookedUp(std::move(result)); }) {
    m_deadline.setSingleShot(true);
    // a coarse timer may end the phase up to 5 % early
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &GateConnection::timedOut);
    // the lookup, the connection and the handshake share one limit
    m_deadline.start(phaseLimit(m_terms.timeoutSeconds));
    // while the worker looks the host up; a failure is reported once the lookup is done
    if (m_terms.tls) {
        try {
            m_tls = openTlsSession(m_caFile);
        } catch (const TlsError& error) {
            m_tlsFailure = error.what();
        }
    }
}

GateConnection::~GateConnection() {
    closeDescriptor();
}

void GateConnection::sendRequest() {
    if (m_state != State::Connected) {
        return;
    }
    m_state = State::Sending;
    // Starts again with the interval set in the constructor, so sending gets a full limit of its
    // own however long connecting took.
    m_deadline.start();
    writeRest();
}

void GateConnection::drop() {
    if (m_state == State::Connected) {
        finish(Outcome::Dropped);
    }
}

void GateConnection::lookedUp(LookupResult result) {
    // A lookup error takes precedence: when TLS preparation failed as well, only the lookup's
    // message is reported.
    if (result.error != 0) {
        finish(Outcome::Failed, lookupError(result.error, result.errorText));
        return;
    }
    // before any connection, so that authorities that cannot be read reach no gate
    if (!m_tlsFailure.empty()) {
        finish(Outcome::Failed,
               "TLS error: " + m_tlsFailure + " (" + endpointText(m_host, m_port) + ")");
        return;
    }
    m_addresses = std::move(result.addresses);
    // Stands as the failure if the lookup succeeded with an empty address list; otherwise each
    // address that fails overwrites it.
    m_lastError = lookupError(EAI_NONAME, ::gai_strerror(EAI_NONAME));
    m_state = State::Connecting;
    connectNext();
}

// The addresses are tried in the resolver's order, as any client of getaddrinfo does:
// "localhost" may give ::1 first to a server that listens on 127.0.0.1 only.
void GateConnection::connectNext() {
    while (m_nextAddress < m_addresses.size()) {
        const GateAddress& address = m_addresses[m_nextAddress++];
        m_descriptor = SocketDescriptor(
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!m_descriptor) {
            m_lastError = "Can't create new socket";
            continue;
        }
        const auto* target = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(m_descriptor.get(), target, address.length) == 0) {
            connectionMade();
            return;
        }
        // an interrupted non-blocking connect goes on in the background like EINPROGRESS
        if (errno == EINPROGRESS || errno == EINTR) {
            // A non-blocking connect signals its end, good or bad, by making the descriptor
            // writable; connectFinished then finds out which it was.
            waitFor(Kind::WantWrite);
            return;
        }
        m_lastError = asynchronousError(errno);
        // The notifiers are bound to this descriptor, so they must go with it before the next
        // address gets a new one.
        closeDescriptor();
    }
    finish(Outcome::Failed, m_lastError);
}

// The descriptor is ready for what the phase under way waits for.
void GateConnection::progress() {
    switch (m_state) {
    case State::Connecting:
        connectFinished();
        break;
    case State::Handshaking:
        handshake();
        break;
    case State::Sending:
        writeRest();
        break;
    case State::Reading:
        readAnswer();
        break;
    case State::LookingUp:
    case State::Connected:
    case State::Closed:
        stopWatching();
        break;
    }
}

void GateConnection::connectFinished() {
    int error = 0;
    socklen_t length = sizeof error;
    // Writability alone does not prove success; SO_ERROR holds the result of the background
    // connect, with 0 meaning connected.
    if (::getsockopt(m_descriptor.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        m_lastError = asynchronousError(error);
        closeDescriptor();
        connectNext();
        return;
    }
    connectionMade();
}

void GateConnection::connectionMade() {
    if (!m_tls) {
        established();
        return;
    }
    m_state = State::Handshaking;
    try {
        m_tls->start(m_descriptor.get(), std::string(resolverHost(m_host)));
    } catch (const TlsError& error) {
        TransferStep failure;
        failure.kind = Kind::TlsError;
        failure.reason = error.what();
        finish(Outcome::Failed, failureOf(failure, "connect"));
        return;
    }
    // The first step runs at once, since nothing would activate a notifier for a handshake that
    // has not yet said what it waits for.
    handshake();
}

void GateConnection::handshake() {
    const TransferStep step = m_tls->handshake();
    switch (step.kind) {
    case Kind::Progress:
        established();
        return;
    case Kind::WantRead:
    case Kind::WantWrite:
        waitFor(step.kind);
        return;
    default:
        finish(Outcome::Failed, failureOf(step, "connect"));
        return;
    }
}

void GateConnection::established() {
    // State, timer and notifiers are settled before the owner is told, so it may call sendRequest
    // or drop from inside connectionEstablished.
    m_state = State::Connected;
    m_deadline.stop();
    stopWatching();
    m_owner.connectionEstablished(*this);
}

// The system may take fewer bytes than offered; the rest waits for the descriptor to become
// writable again, each wait bounded by the timeout.
void GateConnection::writeRest() {
    // Tracks whether this pass moved any bytes. Only then is the deadline restarted, so a gate
    // that takes nothing cannot prolong the wait through bare wake-ups.
    bool progressed = false;
    while (m_written < m_request.size()) {
        // Resumes after what was taken: if 4096 of 10000 bytes went out, the next write offers the
        // remaining 5904.
        const std::string_view rest = std::string_view(m_request).substr(m_written);
        const TransferStep step =
            m_tls ? m_tls->write(rest)
                  : plainStep(::send(m_descriptor.get(), rest.data(), rest.size(), MSG_NOSIGNAL),
                              Kind::WantWrite);
        switch (step.kind) {
        case Kind::Progress:
            m_written += step.bytes;
            progressed = progressed || step.bytes > 0;
            continue;
        case Kind::WantRead:
        case Kind::WantWrite:
            if (progressed) {
                m_deadline.start();
            }
            waitFor(step.kind);
            return;
        default:
            finish(Outcome::Failed, failureOf(step, "send"));
            return;
        }
    }
    m_state = State::Reading;
    // Started once for the whole answer; readAnswer does not restart it when bytes arrive, so a
    // slowly trickling answer is still cut off at the limit.
    m_deadline.start();
    waitFor(Kind::WantRead);
}

void GateConnection::readAnswer() {
    for (;;) {
        const std::size_t had = m_answer.size();
        // Never zero here, because reaching kAnswerLimit returns below; a recv with no room would
        // return 0 and look like a closed connection.
        const std::size_t room = std::min<std::size_t>(16 * 1024, kAnswerLimit - had);
        m_answer.resize(had + room);
        char* into = m_answer.data() + had;
        const TransferStep step =
            m_tls ? m_tls->read(into, room)
                  : plainStep(::recv(m_descriptor.get(), into, room, 0), Kind::WantRead);
        // Trims the buffer back to the bytes that really came: with 20000 held and room for 16384,
        // a read of 500 leaves 20500. A step without bytes restores the old size.
        m_answer.resize(had + step.bytes);
        switch (step.kind) {
        case Kind::Progress:
            if (m_answer.size() >= kAnswerLimit) {
                judge();
                return;
            }
            continue;
        case Kind::WantRead:
        case Kind::WantWrite:
            waitFor(step.kind);
            return;
        case Kind::Closed:
            judge();
            return;
        default:
            // An error after part of the answer has come does not discard it; what was received
            // decides the outcome.
            if (!m_answer.empty()) {
                judge();
            } else {
                finish(Outcome::Failed, failureOf(step, "recv"));
            }
            return;
        }
    }
}

void GateConnection::timedOut() {
    const auto timeout = [&](const char* doing) {
        return "Timed out after " + std::to_string(m_terms.timeoutSeconds) + " s " + doing + " " +
               endpointText(m_host, m_port);
    };
    switch (m_state) {
    case State::LookingUp:
    case State::Connecting:
    case State::Handshaking:
        finish(Outcome::Failed, timeout("connecting to"));
        break;
    case State::Sending:
        finish(Outcome::Failed, timeout("sending to"));
        break;
    case State::Reading:
        // Running out of time while reading is not a failure in itself; whatever has arrived,
        // possibly nothing, is judged.
        judge();
        break;
    case State::Connected:
    case State::Closed:
        break;
    }
}

void GateConnection::judge() {
    GateVerdict verdict = judgeAnswer(m_answer, m_terms);
    if (m_tls) {
        // Must precede finish, which destroys the session and closes the descriptor beneath it.
        m_tls->close();
    }
    if (verdict.delivered) {
        finish(Outcome::Delivered, std::move(verdict.statusLine));
    } else {
        finish(Outcome::Failed, std::move(verdict.message));
    }
}

// The text depends on m_state, so it has to be built before finish sets Closed. A reset connection
// reads "TLS error: Connection reset by peer (HOST:PORT)" during the handshake, but "Windows
// socket error: Connection reset by peer (104), on API 'send'" while sending.
std::string GateConnection::failureOf(const TransferStep& step, const char* api) const {
    const std::string where = " (" + endpointText(m_host, m_port) + ")";
    switch (step.kind) {
    case Kind::TlsError:
        return "TLS error: " + step.reason + where;
    case Kind::SystemError:
        if (m_state == State::Handshaking) {
            return "TLS error: " + std::string(std::strerror(step.systemError)) + where;
        }
        return socketError(step.systemError, api);
    default:
        // a peer that ends the connection in order before the handshake is done or the
        // request written
        if (m_state == State::Handshaking) {
            return "TLS error: the gate closed the connection" + where;
        }
        return socketError(EPIPE, api);
    }
}

// Arms one direction and silences the other. Notifiers are created on first use and reused until
// the descriptor is closed.
void GateConnection::waitFor(Kind kind) {
    const auto watcher = [this](QSocketNotifier*& notifier, QSocketNotifier::Type type) {
        if (notifier == nullptr) {
            notifier = new QSocketNotifier(m_descriptor.get(), type, this);
            connect(notifier, &QSocketNotifier::activated, this, &GateConnection::progress);
        }
        return notifier;
    };
    const bool reading = kind == Kind::WantRead;
    watcher(reading ? m_readable : m_writable,
            reading ? QSocketNotifier::Read : QSocketNotifier::Write)
        ->setEnabled(true);
    // An idle connection is nearly always writable, so a write notifier left enabled during a wait
    // to read would fire on every turn of the event loop.
    if (QSocketNotifier* other = reading ? m_writable : m_readable) {
        other->setEnabled(false);
    }
}

void GateConnection::stopWatching() noexcept {
    for (QSocketNotifier* notifier : {m_readable, m_writable}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
        }
    }
}

// Disables the notifiers before closing, since the system may give the same descriptor number to
// another socket. A repeated call, as from the destructor after finish, finds them already null.
void GateConnection::closeDescriptor() noexcept {
    for (QSocketNotifier** notifier : {&m_readable, &m_writable}) {
        if (*notifier != nullptr) {
            // it may be the sender of the signal that is running now
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    m_descriptor.reset();
}

void GateConnection::finish(Outcome outcome, std::string text) {
    m_deadline.stop();
    // The session works over the descriptor, so it goes first.
    m_tls.reset();
    closeDescriptor();
    m_state = State::Closed;
    // it may be inside its own signal handlers now; the event loop deletes it later
    deleteLater();
    // Comes last, with the state already Closed, so a sendRequest or drop made from this call does
    // nothing. The object outlives the call, as deleteLater waits for the event loop, and host()
    // and port() stay readable.
    m_owner.connectionEnded(*this, outcome, std::move(text));
}

} // namespace telvoro
