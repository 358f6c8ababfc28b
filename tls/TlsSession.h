#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The authorities that a session was to trust cannot be read: what() is "can't read
// certificate authorities from NAME: REASON", REASON the system's or the library's words.
class AuthoritiesError : public TlsError {
public:
    AuthoritiesError(const std::string& name, const std::string& reason)
        : TlsError(std::string("can't read certificate authorities from ")
                       .append(name)
                       .append(": ")
                       .append(reason)),
          m_reason(reason) {}
    [[nodiscard]] const std::string& reason() const noexcept { return m_reason; }

private:
    std::string m_reason;
};

// The client side of one TLS connection over a connected non-blocking TCP descriptor. The
// certificate chain is always verified, against the system's authorities and those of an
// optional PEM file, and so is the host name (or address) of the gate; SNI names the host
// unless it is an address, which SNI may not carry. There is no way to turn verification
// off. A session may be opened on one thread and used on another, one thread at a time.
class TlsSession {
public:
    virtual ~TlsSession() = default;

    // Binds the session to `descriptor`, which it does not own, and to the gate's `host` (a
    // name or an address without brackets), before the handshake. The bytes go through
    // send(MSG_NOSIGNAL) and recv, so a peer that went away raises no SIGPIPE. Raises
    // TlsError when the library cannot make the session.
    virtual void start(int descriptor, const std::string& host) = 0;
    // Each returns Progress once done (the handshake with 0 bytes), or what to wait for, or
    // the failure: a verification failure as "certificate verify failed: <the verifier's
    // text>", e.g. "unable to get local issuer certificate" or "hostname mismatch".
    [[nodiscard]] virtual TransferStep handshake() = 0;
    [[nodiscard]] virtual TransferStep write(std::string_view bytes) = 0;
    // A peer that closes without TLS's closing message reads as Closed too, as browsers and
    // curl take it once the answer has come.
    [[nodiscard]] virtual TransferStep read(char* buffer, std::size_t size) = 0;
    // Sends TLS's closing message once, without waiting; the descriptor stays open.
    virtual void close() noexcept = 0;
};

// A session that trusts the system's authorities (the hashed certificate directory,
// SSL_CERT_DIR or OpenSSL's default, whose files are read only when a chain asks for them)
// and the PEM certificates in `authorities`, which readCaFile read from the file `caName`,
// unless `caName` is empty. Sessions that trust the same bytes under the same name share one
// client context for the process's lifetime; other bytes under that name get a context of
// their own. The first call starts the library, which reads the system's OpenSSL
// configuration and is not cleaned up at exit. Raises AuthoritiesError naming `caName` when
// `authorities` holds no certificate ("no certificate or crl found") or a broken one, with the
// library's reason, and TlsError when the library cannot start. Safe to call from several
// threads at once.
[[nodiscard]] std::unique_ptr<TlsSession> openTlsSession(const std::string& caName,
                                                         std::string_view authorities);

} // namespace telvoro
