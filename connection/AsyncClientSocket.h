#pragma once

#include "answer/AttemptReport.h"
#include "connection/GateAttempt.h"
#include "connection/HostLookup.h"
#include "dispatch/ClientSocket.h"

#include <QObject>
#include <cstddef>
#include <optional>

namespace telvoro {

// The client socket ClientSocket1: non-blocking lookup, connect (and TLS), reported through
// the event loop of the thread that owns it, one TCP connection per delivery, and the
// gate's answer awaited and judged.
//
// Each delivery started is an attempt of its own (a GateAttempt) that carries it, so a second
// send while the first is still pending neither cancels the first nor changes what goes to
// the first gate. An attempt ends in exactly one `attemptEnded`, or, deactivated before it
// wrote, in silence.
//
// Wiring, all on the owning thread:
//   connected    -> the window's ClientSocket1Connect(sender, attempt), whose one line is
//                   attempt->sendRequest();
//   attemptEnded -> the status line, the error box (connected queued, Qt::QueuedConnection,
//                   so that the box's modal loop runs from the event loop and not inside the
//                   socket's report), a caller that prints or records each attempt;
//   idle         -> a caller that waits, like the command-line send: quit once
//                   pendingAttempts() is 0; the window enables Send again.
// A handler connected directly must not destroy the socket. The owner (the window, as
// QObject parent) may destroy it at any other time, also with attempts under way and inside
// a modal loop: their connections are dropped without a report, and a lookup still running
// on its worker is neither waited for nor delivered, so a hanging lookup does not delay the
// process's exit. Destroy it before the QCoreApplication.
class AsyncClientSocket final : public QObject, public ClientSocket {
    Q_OBJECT

public:
    // `resolver` runs on a worker thread per delivery, for every host. Without one, the
    // system's resolver does, for host names only: an address written as digits is taken at
    // once (numericHost), since a send to thousands of numbers through one gate would
    // otherwise start a thread for each.
    explicit AsyncClientSocket(QObject* parent = nullptr, HostResolver resolver = {});
    ~AsyncClientSocket() override;

    // Closes every established connection whose connect handler has not sent its request;
    // such a connection sends nothing and reports nothing. Leaves alone lookups and
    // connections under way and connections already sending their request.
    void deactivate() override;
    // Starts one attempt that delivers `delivery` and returns at once; its terms' caFile must
    // be absolute or empty (deliveryTerms makes it so), and an address in square brackets
    // ("[::1]") is looked up without them. Raises std::system_error when no worker thread can
    // be started; nothing is started then. The attempt's end comes through `attemptEnded`, its
    // report made by reportAttempt from the failure that ended it (AttemptFailure, worded by
    // failureText); a cafile's failure wins over the connection's, and a cafile that is no
    // regular file of at most 1 MiB (CaFile.h) is never read and never waited for.
    void start(Delivery delivery) override;

    // Attempts started and not yet ended: preparing, connecting, connected, sending or
    // reading the answer.
    [[nodiscard]] std::size_t pendingAttempts() const noexcept { return m_pending; }

signals:
    // A connection stands (over TLS: its handshake is done). `attempt` stays valid until
    // control returns to the event loop; the handler calls attempt->sendRequest(), or the
    // connection stays open until deactivate().
    void connected(telvoro::AsyncClientSocket* sender, telvoro::GateAttempt* attempt);
    // An attempt ended with what `report` says: its outcome and message, whether its request
    // went out whole, the gate's final status, the host, port, gate name and tag it was
    // started with.
    void attemptEnded(const telvoro::AttemptReport& report);
    // An attempt ended and none is pending any more; comes after its `attemptEnded`.
    void idle();

private:
    friend class GateAttempt;
    void attemptEstablished(GateAttempt& attempt);
    // `report` is nullopt for an attempt that deactivation dropped.
    void attemptFinished(std::optional<AttemptReport> report);

    HostResolver m_resolver;
    std::size_t m_pending = 0;
};

} // namespace telvoro
