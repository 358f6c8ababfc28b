#pragma once

#include "connection/HostLookup.h"
#include "connection/SocketDescriptor.h"
#include "connection/TlsSession.h"
#include "dispatch/ClientSocket.h"

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace telvoro {

class AsyncClientSocket;

// One send attempt of the client socket: the lookup of its host, a non-blocking TCP
// connection to its port (TLS over it when the gate asks), the request that was composed for
// it, and the gate's answer. It goes through looking up, connecting, the handshake,
// connected, sending and reading once, and ends closed; every step and every report runs on
// the thread of its socket, from the event loop. The gate's timeout bounds the lookup, the
// connection and the handshake together, each wait to write, and the wait for the answer.
// The socket owns it (as its QObject child) and reports through its own signals; see
// AsyncClientSocket.
class GateConnection final : public QObject {
    Q_OBJECT

public:
    // Writes this connection's own request, every byte, then reads the gate's answer until
    // the gate closes the connection, the timeout passes or kAnswerLimit bytes have come,
    // and closes; it never half-closes first, which proxies take for a client that went away.
    // The socket then reports the answer's verdict (judgeAnswer): `delivered`, or `failed`
    // with its message. What the system cannot take at once goes out from the event loop.
    // Fails, through the socket's `failed`:
    //   the timeout passes without a byte taken: "Timed out after N s sending to HOST:PORT";
    //   a write fails otherwise than by having to wait: "Windows socket error: <strerror
    //     text> (<errno>), on API 'send'" ("Connection reset by peer (104)", "Broken pipe
    //     (32)");
    //   a read fails before a byte of the answer came: the same with 'recv'; once some came,
    //     they are judged;
    //   over TLS, the library fails: "TLS error: REASON (HOST:PORT)".
    // Does nothing on a connection that is not established or is already sending.
    void sendRequest();

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    friend class AsyncClientSocket;

    enum class State { LookingUp, Connecting, Handshaking, Connected, Sending, Reading, Closed };
    enum class Outcome { Delivered, Failed, Dropped };

    // `caFile`: the terms' authorities as a path of the file system, empty for none.
    GateConnection(AsyncClientSocket& owner, std::string host, std::uint16_t port,
                   std::string request, DeliveryTerms terms, std::string caFile,
                   const HostResolver& resolver);
    ~GateConnection() override;

    // Closes an established connection that has sent nothing, as deactivation asks.
    void drop();

    void lookedUp(LookupResult result);
    void connectNext();
    void progress();
    void connectFinished();
    void connectionMade();
    void handshake();
    void established();
    void writeRest();
    void readAnswer();
    void timedOut();
    void judge();
    void waitFor(TransferStep::Kind kind);
    void stopWatching() noexcept;
    void closeDescriptor() noexcept;
    void finish(Outcome outcome, std::string text = {});
    [[nodiscard]] std::string failureOf(const TransferStep& step, const char* api) const;

    AsyncClientSocket& m_owner;
    std::string m_host;
    std::uint16_t m_port;
    std::string m_request;
    DeliveryTerms m_terms;
    std::string m_caFile;
    std::size_t m_written = 0;
    std::string m_answer;
    State m_state = State::LookingUp;
    std::vector<GateAddress> m_addresses;
    std::size_t m_nextAddress = 0;
    std::string m_lastError; // of the address tried last, reported when none is left
    SocketDescriptor m_descriptor;
    std::unique_ptr<TlsSession> m_tls;     // over m_descriptor once it stands
    std::string m_tlsFailure;              // why m_tls could not be made
    QSocketNotifier* m_readable = nullptr; // watch m_descriptor, children of this
    QSocketNotifier* m_writable = nullptr;
    QTimer m_deadline;   // of the phase under way
    HostLookup m_lookup; // last: started after every member it touches, dropped before them
};

} // namespace telvoro
