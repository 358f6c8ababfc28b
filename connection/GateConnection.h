#pragma once

#include "connection/HostLookup.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QSocketNotifier;

namespace telvoro {

class AsyncClientSocket;

// One send attempt of the client socket: the lookup of its host, a non-blocking TCP
// connection to its port, and the request that was composed for it. It goes through looking
// up, connecting, connected and sending once, and ends closed; every step and every report
// runs on the thread of its socket, from the event loop. The socket owns it (as its QObject
// child) and reports through its own signals; see AsyncClientSocket.
class GateConnection final : public QObject {
    Q_OBJECT

public:
    // Writes this connection's own request, every byte, and closes the connection without
    // reading anything. What the system cannot take at once goes out from the event loop
    // before the close; the socket then reports `sent`. A write that fails otherwise than by
    // having to wait closes the connection and reports, through the socket's `failed`,
    // "Windows socket error: <strerror text> (<errno>), on API 'send'" (a peer that reset
    // the connection: "Connection reset by peer (104)" or "Broken pipe (32)"). Does nothing
    // on a connection that is not established or is already sending.
    void sendRequestAndClose();

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    friend class AsyncClientSocket;

    enum class State { LookingUp, Connecting, Connected, Sending, Closed };
    enum class Outcome { Sent, Failed, Dropped };

    GateConnection(AsyncClientSocket& owner, std::string host, std::uint16_t port,
                   std::string request, const HostResolver& resolver);
    ~GateConnection() override;

    // Closes an established connection that has sent nothing, as deactivation asks.
    void drop();

    void lookedUp(LookupResult result);
    void connectNext();
    void writable();
    void writeRest();
    void watchWritable();
    void closeDescriptor() noexcept;
    void finish(Outcome outcome, std::string error = {});

    AsyncClientSocket& m_owner;
    std::string m_host;
    std::uint16_t m_port;
    std::string m_request;
    std::size_t m_written = 0;
    State m_state = State::LookingUp;
    std::vector<GateAddress> m_addresses;
    std::size_t m_nextAddress = 0;
    std::string m_lastError; // of the address tried last, reported when none is left
    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr; // watches m_descriptor for writing
    HostLookup m_lookup; // last: started after every member it touches, dropped before them
};

} // namespace telvoro
