#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace telvoro {

// What one step of moving bytes over a non-blocking connection, plain or TLS, came to.
struct TransferStep {
    enum class Kind {
        Progress,    // `bytes` moved (0 after an interruption: try again)
        WantRead,    // try again once the descriptor is readable
        WantWrite,   // ... writable
        Closed,      // the peer ended the connection in order
        SystemError, // the system's errno `systemError`
        TlsError,    // the TLS library's `reason`
    };
    Kind kind = Kind::Progress;
    std::size_t bytes = 0;
    int systemError = 0;
    std::string reason;
};

// A failure of the TLS library before any connection, with the library's reason.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client side of one TLS connection over a connected non-blocking TCP descriptor,
// through OpenSSL. The certificate chain is always verified, against the system's
// authorities and those of an optional PEM file, and so is the host name (or address) of the
// gate; SNI names the host unless it is an address, which SNI may not carry. There is no way
// to turn verification off. Every call runs on the thread that made the session.
class TlsSession {
public:
    // Trusts the system's authorities (the hashed certificate directory, SSL_CERT_DIR or
    // OpenSSL's default, whose files are read only when a chain asks for them) and those of
    // `caFile` unless it is empty. Raises
    // TlsError "can't read certificate authorities from CAFILE: REASON" when that file cannot
    // be read or holds none.
    explicit TlsSession(const std::string& caFile);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Binds the session to `descriptor`, which it does not own, and to the gate's `host` (a
    // name or an address without brackets), before the handshake. The bytes go through
    // send(MSG_NOSIGNAL) and recv, so a peer that went away raises no SIGPIPE.
    void start(int descriptor, const std::string& host);
    // Each returns Progress once done (the handshake with 0 bytes), or what to wait for, or
    // the failure: a verification failure as "certificate verify failed: <the verifier's
    // text>", e.g. "unable to get local issuer certificate" or "hostname mismatch".
    [[nodiscard]] TransferStep handshake();
    [[nodiscard]] TransferStep write(std::string_view bytes);
    // A peer that closes without TLS's closing message reads as Closed too, as browsers and
    // curl take it once the answer has come.
    [[nodiscard]] TransferStep read(char* buffer, std::size_t size);
    // Sends TLS's closing message once, without waiting; the descriptor stays open.
    void close() noexcept;

private:
    [[nodiscard]] TransferStep stepOf(int result, int systemError);

    struct ContextFree {
        void operator()(ssl_ctx_st* context) const noexcept;
    };
    struct SessionFree {
        void operator()(ssl_st* session) const noexcept;
    };
    std::unique_ptr<ssl_ctx_st, ContextFree> m_context;
    std::unique_ptr<ssl_st, SessionFree> m_session;
};

} // namespace telvoro
