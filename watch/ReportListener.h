#pragma once

#include "report/ReportState.h"
#include "watch/ListenAddress.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

struct MHD_Daemon;
struct MHD_Response;

namespace telvoro {

// What the listener takes from a client before it cuts the connection.
struct ListenerLimits {
    std::size_t headBytes = 8 * 1024;  // the request line and the header lines
    std::size_t bodyBytes = 64 * 1024; // the body
    unsigned connections = 64;         // at once; one more is closed as it comes
    unsigned silentSeconds = 10;       // without a byte from the client
};

// The report listener: a small HTTP server on the event loop of the thread that owns it,
// over GNU libmicrohttpd (its own epoll, watched by a socket notifier), for the callbacks of
// gateways to http://ADDR:PORT/r/TOKEN. It takes GET and POST to /r/TOKEN, TOKEN of a
// report token's form (isReportToken), reads the query's fields, and a form body's
// (application/x-www-form-urlencoded) with libmicrohttpd's own decoder, and hands them with
// the body to `handler`, whose status it answers with an empty body: 200 for a report
// taken, 400 or 404 for anything else. Every other path, or a token of another form, is
// 404 and any other method 400, without a word to the handler. A client that breaks a limit
// is cut: its connection closed without an answer.
class ReportListener final : public QObject {
    Q_OBJECT

public:
    // The status to answer: 200, 400 or 404. Runs on the event loop; must not raise (what it
    // raises is answered 400) and must not destroy the listener.
    using Handler = std::function<int(std::string_view token, const Callback& callback)>;

    explicit ReportListener(Handler handler, ListenerLimits limits = {}, QObject* parent = nullptr);
    ~ReportListener() override;
    ReportListener(const ReportListener&) = delete;
    ReportListener& operator=(const ReportListener&) = delete;

    // Binds `address` (a numeric address or a name that resolves to one) and listens there
    // alone. Raises std::runtime_error("Can't listen at ADDR:PORT: REASON"), the system's
    // reason ("Address already in use"), when it cannot; nothing listens then. Once only.
    void listen(const ListenAddress& address);

    // The port bound: `address`'s, or the one the system chose for a port of 0.
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    void run();

    Handler m_handler;
    ListenerLimits m_limits;
    MHD_Daemon* m_daemon = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer; // libmicrohttpd's own timeouts, and work it has at hand
    std::uint16_t m_port = 0;

    friend struct ListenerCalls;
};

} // namespace telvoro
