#include "connection/GateAttempt.h"

#include "answer/HostAddress.h"
#include "connection/AsyncClientSocket.h"
#include "tls/CaFile.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <netdb.h>
#include <sys/socket.h>
#include <utility>

namespace telvoro {
namespace {

using Kind = TransferStep::Kind;
using namespace std::chrono_literals;

// How long an address may take to connect before the next one is tried beside it: the most
// that RFC 8305 allows (it recommends 250 ms), since a gate's server on a slow line takes
// longer than a web site does, and each connection tried is one more that it sees.
constexpr std::chrono::milliseconds kAddressHeadStart = 2s;

// A timer takes an int of milliseconds; a longer timeout than that (24 days) never ends.
std::chrono::milliseconds phaseLimit(int seconds) {
    return std::chrono::milliseconds(std::min<long long>(seconds, INT_MAX / 1000) * 1000);
}

Failure makeFailure(Failure::Kind kind, Failure::Phase phase, int code, std::string text = {}) {
    return Failure{kind, phase, code, std::move(text)};
}

// What one send or recv of a plain connection came to.
TransferStep plainStep(ssize_t result, Kind wait) {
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

GateAttempt::GateAttempt(AsyncClientSocket& owner, Delivery delivery, const HostResolver& resolver)
    : QObject(&owner), m_owner(owner), m_host(std::move(delivery.host)), m_port(delivery.port),
      m_request(std::move(delivery.bytes)), m_terms(std::move(delivery.terms)) {
    m_deadline.setSingleShot(true);
    // a coarse timer may end the phase up to 5 % early
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &GateAttempt::timedOut);
    m_nextAttempt.setSingleShot(true);
    m_nextAttempt.setTimerType(Qt::PreciseTimer);
    connect(&m_nextAttempt, &QTimer::timeout, this, &GateAttempt::connectNext);
    // the preparation, the connection and the handshake share one limit
    m_deadline.start(phaseLimit(m_terms.timeoutSeconds));
    // the session takes longer to make than the lookup, so it starts first
    if (m_terms.tls) {
        startTlsPreparation();
    }
    startLookup(resolver);
}

GateAttempt::~GateAttempt() {
    m_lookup.reset();
    m_tlsSetup.reset();
    retireRacers();
    closeDescriptor();
}

void GateAttempt::sendRequest() {
    if (m_state != State::Connected) {
        return;
    }
    m_state = State::Sending;
    m_deadline.start(phaseLimit(m_terms.timeoutSeconds));
    writeRest();
}

void GateAttempt::drop() {
    if (m_state == State::Connected) {
        finish(std::nullopt, true);
    }
}

void GateAttempt::startLookup(const HostResolver& resolver) {
    auto lookup = std::make_shared<LookupResult>();
    std::string host(resolverHost(m_host));
    if (auto numeric = resolver ? std::nullopt : numericHost(host, m_port)) {
        *lookup = std::move(*numeric);
        // from the event loop, as a worker's result comes, so that no outcome is reported
        // before start() has returned
        QMetaObject::invokeMethod(
            this,
            [this, lookup] {
                if (m_state == State::Preparing) {
                    lookedUp(*lookup);
                }
            },
            Qt::QueuedConnection);
    } else {
        m_lookup = std::make_unique<BackgroundCall>(
            [lookup, resolve = resolver ? resolver : HostResolver(resolveHost),
             host = std::move(host), port = m_port] { *lookup = resolve(host, port); },
            *this, [this, lookup] { lookedUp(*lookup); });
    }
}

void GateAttempt::startTlsPreparation() {
    auto preparation = std::make_shared<TlsPreparation>();
    m_tlsPending = true;
    m_tlsSetup = std::make_unique<BackgroundCall>(
        [preparation, caFile = m_terms.caFile] { prepareTls(*preparation, caFile); }, *this,
        [this, preparation] { tlsPrepared(*preparation); });
}

void GateAttempt::prepareTls(TlsPreparation& preparation, const std::string& caFile) {
    using Phase = Failure::Phase;
    try {
        const std::string authorities = caFile.empty() ? "" : readCaFile(caFile);
        preparation.session = openTlsSession(caFile, authorities);
    } catch (const CaFileError&) {
        preparation.failure = makeFailure(Failure::Kind::caFile, Phase::connecting, 0, caFile);
    } catch (const std::exception& error) {
        preparation.failure = makeFailure(Failure::Kind::tls, Phase::connecting, 0, error.what());
    }
}

void GateAttempt::lookedUp(LookupResult& lookup) {
    using Phase = Failure::Phase;
    if (lookup.error != 0) {
        finish(
            makeFailure(Failure::Kind::lookup, Phase::connecting, lookup.error, lookup.errorText));
        return;
    }
    // authorities that cannot be read reach no gate
    if (m_tlsFailure) {
        finish(std::move(m_tlsFailure));
        return;
    }
    m_addresses = std::move(lookup.addresses);
    m_lastFailure = makeFailure(Failure::Kind::lookup, Phase::connecting, EAI_NONAME,
                                ::gai_strerror(EAI_NONAME));
    m_state = State::Connecting;
    connectNext();
}

void GateAttempt::tlsPrepared(TlsPreparation& preparation) {
    m_tlsPending = false;
    if (preparation.failure) {
        // the lookup's failure, which comes first, may still come
        if (m_state == State::Preparing) {
            m_tlsFailure = std::move(preparation.failure);
        } else {
            finish(std::move(preparation.failure));
        }
        return;
    }
    m_tls = std::move(preparation.session);
    if (m_state != State::WaitingForTls) {
        return;
    }
    if (m_descriptor) {
        startHandshake();
    } else {
        finish(m_lastFailure);
    }
}

// The addresses are tried in the resolver's order, as any client of getaddrinfo does:
// "localhost" may give ::1 first to a server that listens on 127.0.0.1 only.
void GateAttempt::connectNext() {
    m_nextAttempt.stop();
    while (m_nextAddress < m_addresses.size()) {
        const GateAddress& address = m_addresses[m_nextAddress++];
        FileDescriptor descriptor(
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!descriptor) {
            m_lastFailure = makeFailure(Failure::Kind::noSocket, Failure::Phase::connecting, 0);
            continue;
        }
        const auto* target = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(descriptor.get(), target, address.length) == 0) {
            connectionMade(std::move(descriptor));
            return;
        }
        // an interrupted non-blocking connect goes on in the background like EINPROGRESS
        if (errno == EINPROGRESS || errno == EINTR) {
            const int watched = descriptor.get();
            auto* writable = new QSocketNotifier(watched, QSocketNotifier::Write, this);
            connect(writable, &QSocketNotifier::activated, this,
                    [this, watched] { raceSettled(watched); });
            m_racers.push_back({std::move(descriptor), writable});
            if (m_nextAddress < m_addresses.size()) {
                const auto left = std::chrono::milliseconds(m_deadline.remainingTime());
                const auto sharing = static_cast<std::chrono::milliseconds::rep>(
                    m_addresses.size() - m_nextAddress + 1);
                const auto share = left / sharing;
                m_nextAttempt.start(std::min(kAddressHeadStart, share));
            }
            return;
        }
        m_lastFailure = makeFailure(Failure::Kind::connect, Failure::Phase::connecting, errno);
    }
    if (m_racers.empty()) {
        connectionsFailed();
    }
}

void GateAttempt::connectionsFailed() {
    if (m_tlsPending) {
        m_state = State::WaitingForTls;
        return;
    }
    finish(m_lastFailure);
}

void GateAttempt::raceSettled(int descriptor) {
    const auto racer = std::ranges::find_if(
        m_racers, [descriptor](const Racer& each) { return each.descriptor.get() == descriptor; });
    if (racer == m_racers.end()) {
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error == 0) {
        connectionMade(std::move(racer->descriptor));
        return;
    }
    m_lastFailure = makeFailure(Failure::Kind::connect, Failure::Phase::connecting, error);
    // it may be the sender of the signal that is running now
    racer->writable->setEnabled(false);
    racer->writable->deleteLater();
    m_racers.erase(racer);
    connectNext();
}

void GateAttempt::retireRacers() noexcept {
    m_nextAttempt.stop();
    for (Racer& racer : m_racers) {
        racer.writable->setEnabled(false);
        racer.writable->deleteLater();
    }
    m_racers.clear();
}

void GateAttempt::connectionMade(FileDescriptor descriptor) {
    retireRacers();
    m_descriptor = std::move(descriptor);
    if (!m_terms.tls) {
        established();
    } else if (m_tlsPending) {
        m_state = State::WaitingForTls;
    } else {
        startHandshake();
    }
}

void GateAttempt::startHandshake() {
    m_state = State::Handshaking;
    try {
        m_tls->start(m_descriptor.get(), std::string(resolverHost(m_host)));
    } catch (const TlsError& error) {
        finish(makeFailure(Failure::Kind::tls, Failure::Phase::connecting, 0, error.what()));
        return;
    }
    handshake();
}

// The descriptor is ready for what the phase under way waits for.
void GateAttempt::progress() {
    switch (m_state) {
    case State::Handshaking:
        handshake();
        break;
    case State::Sending:
        writeRest();
        break;
    case State::Reading:
        readAnswer();
        break;
    case State::Preparing:
    case State::Connecting:
    case State::WaitingForTls:
    case State::Connected:
    case State::Closed:
        stopWatching();
        break;
    }
}

void GateAttempt::handshake() {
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
        finish(failureOf(step));
        return;
    }
}

void GateAttempt::established() {
    m_state = State::Connected;
    m_deadline.stop();
    stopWatching();
    m_owner.attemptEstablished(*this);
}

// The system may take fewer bytes than offered; the rest waits for the descriptor to become
// writable again, each wait bounded by the timeout.
void GateAttempt::writeRest() {
    bool progressed = false;
    while (m_written < m_request.size()) {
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
            finish(failureOf(step));
            return;
        }
    }
    m_state = State::Reading;
    m_deadline.start();
    waitFor(Kind::WantRead);
}

void GateAttempt::readAnswer() {
    std::array<char, 16 * 1024> buffer;
    for (;;) {
        const std::size_t room = std::min(buffer.size(), m_answer.room());
        if (room == 0) {
            finish(std::nullopt);
            return;
        }
        const TransferStep step =
            m_tls ? m_tls->read(buffer.data(), room)
                  : plainStep(::recv(m_descriptor.get(), buffer.data(), room, 0), Kind::WantRead);
        switch (step.kind) {
        case Kind::Progress:
            m_answer.append(std::string_view(buffer.data(), step.bytes));
            continue;
        case Kind::WantRead:
        case Kind::WantWrite:
            waitFor(step.kind);
            return;
        case Kind::Closed:
            finish(std::nullopt);
            return;
        default:
            finish(failureOf(step));
            return;
        }
    }
}

void GateAttempt::timedOut() {
    const auto timeout = [&](Failure::Phase phase) {
        return makeFailure(Failure::Kind::timeout, phase, m_terms.timeoutSeconds);
    };
    switch (m_state) {
    case State::Preparing:
    case State::Connecting:
    case State::WaitingForTls:
    case State::Handshaking:
        finish(timeout(Failure::Phase::connecting));
        break;
    case State::Sending:
        finish(timeout(Failure::Phase::sending));
        break;
    case State::Reading:
        finish(timeout(Failure::Phase::reading));
        break;
    case State::Connected:
    case State::Closed:
        break;
    }
}

Failure GateAttempt::failureOf(const TransferStep& step) const {
    const Failure::Phase phase = m_state == State::Handshaking ? Failure::Phase::connecting
                                 : m_state == State::Sending   ? Failure::Phase::sending
                                                               : Failure::Phase::reading;
    switch (step.kind) {
    case Kind::TlsError:
        return makeFailure(Failure::Kind::tls, phase, 0, step.reason);
    case Kind::SystemError:
        return makeFailure(Failure::Kind::system, phase, step.systemError);
    default:
        // a peer that ends the connection in order before the handshake is done or the
        // request written
        if (phase == Failure::Phase::connecting) {
            return makeFailure(Failure::Kind::tls, phase, 0, "the gate closed the connection");
        }
        return makeFailure(Failure::Kind::system, phase, EPIPE);
    }
}

void GateAttempt::waitFor(Kind kind) {
    const auto watcher = [this](QSocketNotifier*& notifier, QSocketNotifier::Type type) {
        if (notifier == nullptr) {
            notifier = new QSocketNotifier(m_descriptor.get(), type, this);
            connect(notifier, &QSocketNotifier::activated, this, &GateAttempt::progress);
        }
        return notifier;
    };
    const bool reading = kind == Kind::WantRead;
    watcher(reading ? m_readable : m_writable,
            reading ? QSocketNotifier::Read : QSocketNotifier::Write)
        ->setEnabled(true);
    if (QSocketNotifier* other = reading ? m_writable : m_readable) {
        other->setEnabled(false);
    }
}

void GateAttempt::stopWatching() noexcept {
    for (QSocketNotifier* notifier : {m_readable, m_writable}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
        }
    }
}

void GateAttempt::closeDescriptor() noexcept {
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

void GateAttempt::finish(std::optional<Failure> failure, bool dropped) {
    const bool answered = m_state == State::Reading;
    m_deadline.stop();
    m_lookup.reset();
    m_tlsSetup.reset();
    retireRacers();
    if (m_tls && answered) {
        m_tls->close();
    }
    m_tls.reset();
    closeDescriptor();
    m_state = State::Closed;
    // it may be inside its own signal handlers now; the event loop deletes it later
    deleteLater();
    if (dropped) {
        m_owner.attemptFinished(std::nullopt);
        return;
    }
    AttemptEnd end;
    end.failure = std::move(failure);
    end.bytesSent = m_written;
    end.requestWritten = m_written == m_request.size();
    if (answered) {
        end.answer = m_answer.answer();
    }
    m_owner.attemptFinished(reportAttempt(end, m_host, m_port, m_terms));
}

} // namespace telvoro
