#include "watch/ReportListener.h"

#include "base/FileDescriptor.h"
#include "report/ReportToken.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoro {

// One request as it comes: its target and head, and what its body brought.
struct PendingCallback {
    std::size_t headBytes = 0;
    bool counted = false; // the head's size was measured
    Callback callback;
    MHD_PostProcessor* form = nullptr;

    PendingCallback() = default;
    PendingCallback(const PendingCallback&) = delete;
    PendingCallback& operator=(const PendingCallback&) = delete;
    ~PendingCallback() {
        if (form != nullptr) {
            MHD_destroy_post_processor(form);
        }
    }
};

// The C calls of libmicrohttpd, which see the listener through their closures.
struct ListenerCalls {
    // a request's first sight: its target as it came, query and all, starts the head's count
    static void* uriSeen(void*, const char* uri, MHD_Connection*) {
        auto* pending = new PendingCallback;
        // "GET " and " HTTP/1.1\r\n" about the target
        pending->headBytes = std::strlen(uri) + 16;
        return pending;
    }

    static void completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
        delete static_cast<PendingCallback*>(*context);
        *context = nullptr;
    }

    static MHD_Result headLine(void* counter, MHD_ValueKind, const char* name, const char* value) {
        *static_cast<std::size_t*>(counter) +=
            std::strlen(name) + (value != nullptr ? std::strlen(value) : 0) + 4;
        return MHD_YES;
    }

    static MHD_Result field(void* into, MHD_ValueKind, const char* name, const char* value) {
        static_cast<Callback*>(into)->fields.emplace_back(name, value != nullptr ? value : "");
        return MHD_YES;
    }

    // a form field of the body, as the decoder gives it, perhaps in pieces
    static MHD_Result formField(void* into, MHD_ValueKind, const char* name, const char*,
                                const char*, const char*, const char* data, uint64_t offset,
                                size_t size) {
        auto& fields = static_cast<Callback*>(into)->fields;
        if (offset == 0 || fields.empty() || fields.back().first != name) {
            fields.emplace_back(name, "");
        }
        fields.back().second.append(data, size);
        return MHD_YES;
    }

    // one more than the limit is closed as it comes: libmicrohttpd at its own limit would
    // leave it waiting in the backlog instead
    static MHD_Result admit(void* self, const sockaddr*, socklen_t) {
        auto& listener = *static_cast<ReportListener*>(self);
        const MHD_DaemonInfo* info =
            MHD_get_daemon_info(listener.m_daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
        return info != nullptr && info->num_connections >= listener.m_limits.connections ? MHD_NO
                                                                                         : MHD_YES;
    }

    static MHD_Result answer(MHD_Connection* connection, unsigned status) {
        MHD_Response* response =
            MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        return queued;
    }

    static MHD_Result request(void* self, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* upload,
                              size_t* uploadSize, void** context) {
        auto& listener = *static_cast<ReportListener*>(self);
        auto& pending = *static_cast<PendingCallback*>(*context);
        const ListenerLimits& limits = listener.m_limits;
        const std::string_view path(url);
        const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
        if (!pending.counted) {
            pending.counted = true;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, headLine, &pending.headBytes);
            if (pending.headBytes > limits.headBytes) {
                return MHD_NO;
            }
            const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            if (length != nullptr && std::strtoull(length, nullptr, 10) > limits.bodyBytes) {
                return MHD_NO;
            }
            if (post) {
                // a form body's fields; nothing for a body of another type
                pending.form =
                    MHD_create_post_processor(connection, 4096, formField, &pending.callback);
            }
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            if (pending.callback.body.size() + *uploadSize > limits.bodyBytes) {
                return MHD_NO;
            }
            pending.callback.body.append(upload, *uploadSize);
            if (pending.form != nullptr) {
                (void)MHD_post_process(pending.form, upload, *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (!post && std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
            return answer(connection, MHD_HTTP_BAD_REQUEST);
        }
        const std::string_view token =
            path.starts_with("/r/") ? path.substr(3) : std::string_view();
        if (!isReportToken(token)) {
            return answer(connection, MHD_HTTP_NOT_FOUND);
        }
        // the query's fields before the form's, in the order they came
        Callback& callback = pending.callback;
        std::vector<std::pair<std::string, std::string>> form = std::move(callback.fields);
        callback.fields.clear();
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, field, &callback);
        callback.fields.insert(callback.fields.end(), std::make_move_iterator(form.begin()),
                               std::make_move_iterator(form.end()));
        int status = MHD_HTTP_BAD_REQUEST;
        try {
            status = listener.m_handler(token, callback);
        } catch (...) {
            status = MHD_HTTP_BAD_REQUEST;
        }
        return answer(connection, static_cast<unsigned>(status));
    }
};

namespace {

// The connections that libmicrohttpd accepts beyond the limit, for admit() to close.
constexpr unsigned kAcceptedBeyondLimit = 64;

[[nodiscard]] std::runtime_error cannotListen(const ListenAddress& address, std::string reason) {
    return std::runtime_error("Can't listen at " + address.text() + ": " + reason);
}

// A socket bound to `address` and listening, non-blocking.
FileDescriptor listeningSocket(const ListenAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int error = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
        error != 0) {
        throw cannotListen(address, ::gai_strerror(error));
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    FileDescriptor socket(
        ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        throw cannotListen(address, std::strerror(errno));
    }
    // a port left in TIME_WAIT by the last run may be bound again; one in use may not
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (found->ai_family == AF_INET6) {
        ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (::bind(socket.get(), found->ai_addr, found->ai_addrlen) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        throw cannotListen(address, std::strerror(errno));
    }
    return socket;
}

[[nodiscard]] std::uint16_t boundPort(int socket) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    const auto* any = reinterpret_cast<const sockaddr*>(&bound);
    if (any->sa_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

} // namespace

ReportListener::ReportListener(Handler handler, ListenerLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReportListener::run);
}

ReportListener::~ReportListener() {
    m_notifier.reset();
    if (m_daemon != nullptr) {
        MHD_stop_daemon(m_daemon);
    }
}

void ReportListener::listen(const ListenAddress& address) {
    FileDescriptor socket = listeningSocket(address);
    m_port = boundPort(socket.get());
    const std::size_t memory = 2 * m_limits.headBytes + 4096;
    // external polling over its own epoll, the listening socket ours: libmicrohttpd closes it
    // when it stops
    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_USE_TURBO, 0, &ListenerCalls::admit, this, &ListenerCalls::request,
        this, MHD_OPTION_LISTEN_SOCKET, socket.get(), MHD_OPTION_CONNECTION_LIMIT,
        m_limits.connections + kAcceptedBeyondLimit, MHD_OPTION_CONNECTION_TIMEOUT,
        m_limits.silentSeconds,
        // room for a head of the limit and the answer, no more for one that breaks it
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_URI_LOG_CALLBACK,
        &ListenerCalls::uriSeen, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &ListenerCalls::completed,
        nullptr, MHD_OPTION_END);
    if (m_daemon == nullptr) {
        throw cannotListen(address, "the HTTP server library did not start");
    }
    (void)socket.release();
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    m_notifier = std::make_unique<QSocketNotifier>(info->epoll_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ReportListener::run);
}

void ReportListener::run() {
    MHD_run(m_daemon);
    MHD_UNSIGNED_LONG_LONG wait = 0;
    if (MHD_get_timeout(m_daemon, &wait) == MHD_YES) {
        m_timer.start(std::chrono::milliseconds(wait));
    } else {
        m_timer.stop();
    }
}

} // namespace telvoro
