#pragma once

#include "answer/AttemptReport.h"
#include "answer/DeliveryTerms.h"
#include "answer/GateAnswer.h"
#include "base/FileDescriptor.h"
#include "connection/BackgroundCall.h"
#include "connection/HostLookup.h"
#include "dispatch/Delivery.h"
#include "tls/TlsSession.h"

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace telvoro {

class AsyncClientSocket;

// One send attempt of the client socket: the lookup of its host (and, for TLS, the reading of
// its authorities and the making of its session) on workers, non-blocking TCP connections to
// its addresses (TLS over the one that stands), the request that was composed for it, and the
// gate's answer. It goes through preparing, connecting, the handshake, connected, sending and
// reading once, and ends closed; every step and every report runs on the thread of its
// socket, from the event loop. The gate's timeout bounds the preparation, the connection and
// the handshake together, each wait to write, and the wait for the answer. The socket owns it
// (as its QObject child) and reports its end; see AsyncClientSocket.
//
// The connections start once the lookup is done, while the TLS session may still be in the
// making; the handshake, the first byte to reach the gate, waits for it. Authorities that
// cannot be read end the attempt with their failure, whatever became of the connections
// meanwhile; a lookup that fails ends it with its own.
//
// Several addresses are raced as RFC 8305 races them, in the resolver's order, the gate's
// timeout shared among those not yet tried; the first connection to stand wins. When none
// connects, the failure is that of the address that failed last.
class GateAttempt final : public QObject {
    Q_OBJECT

public:
    // Writes this attempt's own request, every byte, then reads the gate's answer until it
    // is whole (AnswerReader), the gate closes the connection, the timeout passes or
    // kAnswerLimit bytes have come, and closes at once; it never half-closes first, which
    // proxies take for a client that went away. The socket then reports what the attempt
    // came to (reportAttempt). What the system cannot take at once goes out from the event
    // loop. Does nothing on an attempt that is not connected or is already sending.
    void sendRequest();

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    friend class AsyncClientSocket;

    // Preparing: the lookup under way. WaitingForTls: a connection stands, or every address
    // has failed, and the TLS session is still in the making.
    enum class State {
        Preparing,
        Connecting,
        WaitingForTls,
        Handshaking,
        Connected,
        Sending,
        Reading,
        Closed
    };
    // What the TLS worker makes: the session, or why there is none.
    struct TlsPreparation {
        std::unique_ptr<TlsSession> session;
        std::optional<Failure> failure; // the authorities cannot be read, or TLS cannot start
    };
    // A connection under way to one of the addresses.
    struct Racer {
        FileDescriptor descriptor;
        QSocketNotifier* writable = nullptr; // a child of the attempt
    };

    GateAttempt(AsyncClientSocket& owner, Delivery delivery, const HostResolver& resolver);
    ~GateAttempt() override;

    // Closes an established connection that has sent nothing, as deactivation asks; no
    // report follows.
    void drop();

    // The lookup (with an empty `resolver`, the system's, or none for an address written as
    // digits) on one worker, and for TLS the authorities and the session on another beside
    // it: a cafile that is a FIFO or sits on a hung mount never holds up the event loop.
    void startLookup(const HostResolver& resolver);
    void startTlsPreparation();
    static void prepareTls(TlsPreparation& preparation, const std::string& caFile);
    void lookedUp(LookupResult& lookup);
    void tlsPrepared(TlsPreparation& preparation);
    void connectNext();
    // Every address has failed: the last failure, once no failure of the authorities can
    // come before it.
    void connectionsFailed();
    void raceSettled(int descriptor);
    void retireRacers() noexcept;
    void connectionMade(FileDescriptor descriptor);
    void startHandshake();
    void progress();
    void handshake();
    void established();
    void writeRest();
    void readAnswer();
    void timedOut();
    void waitFor(TransferStep::Kind kind);
    void stopWatching() noexcept;
    void closeDescriptor() noexcept;
    [[nodiscard]] Failure failureOf(const TransferStep& step) const;
    // Ends the attempt and has the socket report it (reportAttempt), unless it was dropped.
    void finish(std::optional<Failure> failure, bool dropped = false);

    AsyncClientSocket& m_owner;
    std::string m_host;
    std::uint16_t m_port;
    std::string m_request;
    DeliveryTerms m_terms;
    std::size_t m_written = 0;
    AnswerReader m_answer;
    State m_state = State::Preparing;
    std::vector<GateAddress> m_addresses;
    std::size_t m_nextAddress = 0;
    Failure m_lastFailure; // of the address that failed last, reported when none is left
    std::vector<Racer> m_racers;
    FileDescriptor m_descriptor;           // the connection that stood
    std::unique_ptr<TlsSession> m_tls;     // over m_descriptor once it stands
    bool m_tlsPending = false;             // the TLS worker has not reported yet
    std::optional<Failure> m_tlsFailure;   // it reported while the lookup was under way
    QSocketNotifier* m_readable = nullptr; // watch m_descriptor, children of this
    QSocketNotifier* m_writable = nullptr;
    QTimer m_deadline;    // of the phase under way
    QTimer m_nextAttempt; // when the next address is tried beside those under way
    // last: started after every member they touch, dropped before them
    std::unique_ptr<BackgroundCall> m_lookup;
    std::unique_ptr<BackgroundCall> m_tlsSetup;
};

} // namespace telvoro
