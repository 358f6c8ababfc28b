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

// The client socket ClientSocket1: non-blocking lookup, connect (and TLS), reported through
// the event loop of the thread that owns it, one TCP connection per activation, and the
// gate's answer awaited and judged.
//
// Each activation is an attempt of its own (a GateConnection) that carries the host, the
// port, the delivery terms and the request given to it, so a second send while the first is
// still pending neither cancels the first nor changes what goes to the first gate. An
// attempt ends in exactly one of: `delivered`, `failed`, or (deactivated before it wrote)
// silence.
//
// Wiring, all on the owning thread:
//   connected -> the window's ClientSocket1Connect(sender, socket), whose one line is
//                socket->sendRequest();
//   failed    -> the error box, connected queued (Qt::QueuedConnection), so that the box's
//                modal loop runs from the event loop and not inside the socket's report;
//                every failure after activation comes here, the gate's rejection too;
//   delivered, idle -> a status line, or a caller that waits, like the command-line send:
//                print, then quit once pendingAttempts() is 0.
// A handler connected directly must not destroy the socket. The owner (the window, as
// QObject parent) may destroy it at any other time, also with attempts under way and inside
// a modal loop: their connections are dropped without a report, and a lookup still running
// on its worker is neither waited for nor delivered, so a hanging lookup does not delay the
// process's exit. Destroy it before the QCoreApplication.
class AsyncClientSocket final : public QObject, public ClientSocket {
    Q_OBJECT

public:
    // `resolver` runs on a worker thread per activation; the system's resolver unless a
    // test gives another.
    explicit AsyncClientSocket(QObject* parent = nullptr, HostResolver resolver = resolveHost);
    ~AsyncClientSocket() override;

    // The directory against which a relative `cafile` of the terms is read, ending in its
    // separator, as the catalogues were read from it; until set, the working directory.
    void setCatalogueDirectory(std::string directory);

    // Closes every established connection whose connect handler has not sent its request;
    // such a connection sends nothing and reports nothing. Leaves alone lookups and
    // connections under way and connections already sending their request.
    void deactivate() override;
    void setHost(std::string_view host) override;
    void setPort(std::uint16_t port) override;
    void setDelivery(const DeliveryTerms& terms) override;
    // Starts one attempt for the current host, port and terms carrying `request` and returns
    // at once; even a dotted address goes through the resolver, and an address in square
    // brackets ("[::1]") goes to it without them. Raises std::runtime_error("No address
    // specified") when the host is empty, and std::system_error when no worker thread can
    // be started; nothing is started then. Every later failure comes through `failed`, the
    // attempt then ending (HOST:PORT as endpointText writes it):
    //   the name cannot be resolved: "Windows socket error: <resolver's text> (<its code>),
    //     on API 'ASync Lookup'", e.g. "... Name or service not known (-2), ...";
    //   no address can be connected to: "Asynchronous socket error <errno>" of the address
    //     tried last (111 when refused);
    //   the system gives no socket: "Can't create new socket";
    //   the lookup, the connection and a TLS handshake take longer than the terms' timeout
    //     together: "Timed out after N s connecting to HOST:PORT";
    //   TLS fails (the handshake, the certificate or its name refused, the terms' cafile not
    //     readable): "TLS error: REASON (HOST:PORT)", e.g. "TLS error: certificate verify
    //     failed: unable to get local issuer certificate (127.0.0.1:443)";
    //   writing the request or reading the answer fails, or the answer is a rejection: see
    //     GateConnection::sendRequest.
    void activate(std::string request) override;

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    // Attempts started and not yet ended: looking up, connecting, connected, sending or
    // reading the answer.
    [[nodiscard]] std::size_t pendingAttempts() const noexcept { return m_pending; }

signals:
    // A connection stands (over TLS: its handshake is done). `socket` stays valid until
    // control returns to the event loop; the handler calls socket->sendRequest(), or the
    // connection stays open until deactivate().
    void connected(telvoro::AsyncClientSocket* sender, telvoro::GateConnection* socket);
    // An attempt handed all `bytes` of its request to the gate at `host` (Windows-1251, as
    // set) and `port`, and the gate's answer confirmed it: `statusLine` is the answer's
    // printable first line (printableStatusLine), empty when no answer came.
    void delivered(const std::string& host, std::uint16_t port, std::size_t bytes,
                   const std::string& statusLine);
    // An attempt failed, or the gate rejected its request, with the message (see activate).
    void failed(const std::string& message);
    // An attempt ended and none is pending any more; comes after its `delivered` or `failed`.
    void idle();

private:
    friend class GateConnection;
    void connectionEstablished(GateConnection& socket);
    void connectionEnded(const GateConnection& socket, GateConnection::Outcome outcome,
                         std::string text);

    HostResolver m_resolver;
    std::string m_catalogueDirectory;
    std::string m_host;
    std::uint16_t m_port = 0;
    DeliveryTerms m_terms;
    std::size_t m_pending = 0;
};

} // namespace telvoro
