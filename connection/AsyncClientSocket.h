#pragma once

#include "connection/GateConnection.h"
#include "connection/HostLookup.h"
#include "dispatch/ClientSocket.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telvoro {

// The client socket ClientSocket1: non-blocking lookup and connect, reported through the
// event loop of the thread that owns it, one TCP connection per activation.
//
// Each activation is an attempt of its own (a GateConnection) that carries the host, the
// port and the request given to it, so a second send while the first is still pending
// neither cancels the first nor changes what goes to the first gate. An attempt ends in
// exactly one of: `sent`, `failed`, or (deactivated before it wrote) silence.
//
// Wiring, all on the owning thread with direct (default) connections:
//   connected -> the window's ClientSocket1Connect(sender, socket), whose one line is
//                socket->sendRequestAndClose();
//   failed    -> the error box; no exception crosses the event dispatch, every failure
//                after activation comes here;
//   sent, idle -> for a caller that waits, like the command-line send: print, then quit
//                once pendingAttempts() is 0.
// The owner (the window, as QObject parent) may destroy the socket at any time, also with
// attempts under way and inside a modal loop: their connections are dropped without a
// report, and a lookup still running on its worker is neither waited for nor delivered, so a
// hanging lookup does not delay the process's exit. Destroy it before the QCoreApplication.
class AsyncClientSocket final : public QObject, public ClientSocket {
    Q_OBJECT

public:
    // `resolver` runs on a worker thread per activation; the system's resolver unless a
    // test gives another.
    explicit AsyncClientSocket(QObject* parent = nullptr, HostResolver resolver = resolveHost);
    ~AsyncClientSocket() override;

    // Closes every established connection whose connect handler has not sent its request;
    // such a connection sends nothing and reports nothing. Leaves alone lookups and
    // connections under way and connections already sending their request.
    void deactivate() override;
    void setHost(std::string_view host) override;
    void setPort(std::uint16_t port) override;
    void setDelivery(const DeliveryTerms& terms) override;
    // Starts one attempt for the current host and port carrying `request` and returns at
    // once; even a dotted address goes through the resolver. Raises
    // std::runtime_error("No address specified") when the host is empty, and
    // std::system_error when no worker thread can be started; nothing is started then.
    // Every later failure comes through `failed`, the attempt then ending:
    //   the name cannot be resolved: "Windows socket error: <resolver's text> (<its code>),
    //     on API 'ASync Lookup'", e.g. "... Name or service not known (-2), ...";
    //   no address can be connected to: "Asynchronous socket error <errno>" of the address
    //     tried last (111 when refused);
    //   the system gives no socket: "Can't create new socket";
    //   writing the request fails: see GateConnection::sendRequestAndClose.
    void activate(std::string request) override;

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    // Attempts started and not yet ended: looking up, connecting, connected or sending.
    [[nodiscard]] std::size_t pendingAttempts() const noexcept { return m_pending; }

signals:
    // A connection stands. `socket` stays valid until control returns to the event loop;
    // the handler calls socket->sendRequestAndClose(), or the connection stays open until
    // deactivate().
    void connected(telvoro::AsyncClientSocket* sender, telvoro::GateConnection* socket);
    // An attempt handed all `bytes` of its request to the system and closed its connection.
    void sent(const std::string& host, std::uint16_t port, std::size_t bytes);
    // An attempt failed with the system's message (see activate).
    void failed(const std::string& message);
    // An attempt ended and none is pending any more; comes after its `sent` or `failed`.
    void idle();

private:
    friend class GateConnection;
    void connectionEstablished(GateConnection& socket);
    void connectionEnded(const GateConnection& socket, GateConnection::Outcome outcome,
                         std::string error);

    HostResolver m_resolver;
    std::string m_host;
    std::uint16_t m_port = 0;
    DeliveryTerms m_terms;
    std::size_t m_pending = 0;
};

} // namespace telvoro
