// TlsSession over OpenSSL: the chain and the host name always verified.
#include "tls/TlsSession.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace telvoro {
namespace {

// The library's reason for the failure it noted first, with the verifier's own words when a
// certificate was refused; the error queue is emptied for the next call.
std::string libraryReason(const SSL* session) {
    const unsigned long code = ERR_peek_error();
    if (code == 0) {
        return "the library gave no reason";
    }
    const char* text = ERR_reason_error_string(code);
    // the system's own failures (a file that cannot be opened) carry its errno
    if (text == nullptr && ERR_GET_LIB(code) == ERR_LIB_SYS) {
        text = std::strerror(ERR_GET_REASON(code));
    }
    std::string reason = text != nullptr ? text : "error " + std::to_string(ERR_GET_REASON(code));
    if (session != nullptr && ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
        const long verdict = SSL_get_verify_result(session);
        if (verdict != X509_V_OK) {
            reason.append(": ").append(X509_verify_cert_error_string(verdict));
        }
    }
    ERR_clear_error();
    return reason;
}

// The descriptor travels in the BIO's data pointer.
int descriptorOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool mustWait(int error) {
    // EWOULDBLOCK is EAGAIN on Linux
    return error == EAGAIN || error == EINTR;
}

int socketWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t sent =
        ::send(descriptorOf(bio), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (sent < 0 && mustWait(errno)) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(sent);
}

int socketRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t got = ::recv(descriptorOf(bio), data, static_cast<std::size_t>(size), 0);
    if (got < 0 && mustWait(errno)) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(got);
}

long socketControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a connection that
// the peer has reset; this one sends with MSG_NOSIGNAL, as the plain connection does.
// Null when the library could not make it.
const BIO_METHOD* socketMethod() {
    static BIO_METHOD* const method = []() -> BIO_METHOD* {
        const int index = BIO_get_new_index();
        BIO_METHOD* made =
            index == -1 ? nullptr : BIO_meth_new(index | BIO_TYPE_SOURCE_SINK, "gate socket");
        if (made == nullptr) {
            return nullptr;
        }
        if (BIO_meth_set_write(made, socketWrite) != 1 ||
            BIO_meth_set_read(made, socketRead) != 1 ||
            BIO_meth_set_ctrl(made, socketControl) != 1) {
            BIO_meth_free(made);
            return nullptr;
        }
        return made;
    }();
    return method;
}

bool isAddress(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// SSL_set_tlsext_host_name() spelt out: the macro casts in C's way.
bool setServerName(SSL* session, const std::string& host) {
    return SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(host.c_str())) == 1;
}

TransferStep stepOfKind(TransferStep::Kind kind) {
    TransferStep step;
    step.kind = kind;
    return step;
}

TransferStep moved(int bytes) {
    TransferStep step;
    step.bytes = static_cast<std::size_t>(bytes);
    return step;
}

int clampedSize(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

struct BioFree {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct InfosFree {
    void operator()(STACK_OF(X509_INFO) * infos) const noexcept {
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }
};

// Adds the certificates and revocation lists of the PEM text to `store`, as
// SSL_CTX_load_verify_file does with a file; raises AuthoritiesError, as it fails, when the
// text holds none or a broken one. The text comes read already, so that reading it can never
// block here.
void addAuthorities(X509_STORE* store, const std::string& name, std::string_view pem) {
    ERR_clear_error();
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), clampedSize(pem.size())));
    const std::unique_ptr<STACK_OF(X509_INFO), InfosFree> infos(
        bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!infos) {
        throw AuthoritiesError(name, libraryReason(nullptr));
    }
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
        if ((info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) != 1) ||
            (info->crl != nullptr && X509_STORE_add_crl(store, info->crl) != 1)) {
            throw AuthoritiesError(name, libraryReason(nullptr));
        }
        added += (info->x509 != nullptr ? 1 : 0) + (info->crl != nullptr ? 1 : 0);
    }
    if (added == 0) {
        // the library's own words for a file without any, as its file loader says them
        const char* why =
            ERR_reason_error_string(ERR_PACK(ERR_LIB_X509, 0, X509_R_NO_CERTIFICATE_OR_CRL_FOUND));
        throw AuthoritiesError(name, why != nullptr ? why : "no certificate or crl found");
    }
}

struct ContextFree {
    void operator()(SSL_CTX* context) const noexcept { SSL_CTX_free(context); }
};
using Context = std::unique_ptr<SSL_CTX, ContextFree>;
struct SessionFree {
    void operator()(SSL* session) const noexcept { SSL_free(session); }
};

// A client context that verifies the chain against the system's authorities and those of
// `authorities`, read from `caName`, unless `caName` is empty; see openTlsSession.
Context makeContext(const std::string& caName, std::string_view authorities) {
    // Before the library's first use: the system's configuration, as every OpenSSL program
    // reads it, and no clean-up at exit. Sessions are made on detached workers that may
    // outlive the attempt (a timeout, a window closed), and one still at work would meet a
    // library freed under it; the clean-up only frees what the exit frees anyway.
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
        throw TlsError(libraryReason(nullptr));
    }
    Context made(SSL_CTX_new(TLS_client_method()));
    ERR_clear_error();
    if (!made) {
        throw TlsError(libraryReason(nullptr));
    }
    SSL_CTX* context = made.get();
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
        throw TlsError(libraryReason(nullptr));
    }
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE);
    // whole records at a time, not a header and then its body: half the reads
    SSL_CTX_set_read_ahead(context, 1);
    // The directory alone, not the bundle file (nor SSL_CERT_FILE) that
    // SSL_CTX_set_default_verify_paths reads: the same authorities on Debian, but looked up
    // by name when a chain needs one instead of some 140 certificates parsed at every start
    // (35 ms, more than the whole send).
    const char* directory = std::getenv(X509_get_default_cert_dir_env());
    SSL_CTX_load_verify_dir(context,
                            directory != nullptr ? directory : X509_get_default_cert_dir());
    ERR_clear_error();
    if (!caName.empty()) {
        addAuthorities(SSL_CTX_get_cert_store(context), caName, authorities);
    }
    return made;
}

// The process's client contexts, one for each file of authorities (and one for none), each
// shared by every session that trusts the same bytes. One context for each session took half
// the processor time of a batch of 1,000 TLS numbers sent eight at a time (a tenth, sent one
// at a time), and the first one starts the library and its random generator. The file is read
// anew for every session, so one that has changed gets a context of its own in place of the
// old.
class SharedContexts {
public:
    // Never destroyed: a detached worker may be making a session while the process exits.
    static SharedContexts& instance() {
        static SharedContexts* const contexts = new SharedContexts;
        return *contexts;
    }

    // A reference of the caller's own to the context for these authorities, made now unless
    // one exists; raises as makeContext does, and keeps nothing then. Callers wait for each
    // other, so that the library's start is never made twice at once.
    [[nodiscard]] Context context(const std::string& caName, std::string_view authorities) {
        const std::scoped_lock lock(m_mutex);
        Trust& trust = m_byFile[caName];
        if (!trust.context || trust.authorities != authorities) {
            trust.context = makeContext(caName, authorities);
            trust.authorities = authorities;
        }
        SSL_CTX_up_ref(trust.context.get());
        return Context(trust.context.get());
    }

private:
    struct Trust {
        std::string authorities;
        Context context;
    };
    std::mutex m_mutex;
    std::map<std::string, Trust> m_byFile; // "" for the system's authorities alone
};

class OpenSslSession final : public TlsSession {
public:
    explicit OpenSslSession(Context context) : m_context(std::move(context)) {}

    void start(int descriptor, const std::string& host) override;
    [[nodiscard]] TransferStep handshake() override;
    [[nodiscard]] TransferStep write(std::string_view bytes) override;
    [[nodiscard]] TransferStep read(char* buffer, std::size_t size) override;
    void close() noexcept override;

private:
    [[nodiscard]] TransferStep stepOf(int result, int systemError);

    Context m_context;
    std::unique_ptr<SSL, SessionFree> m_session;
};

void OpenSslSession::start(int descriptor, const std::string& host) {
    ERR_clear_error();
    m_session.reset(SSL_new(m_context.get()));
    if (!m_session) {
        throw TlsError(libraryReason(nullptr));
    }
    SSL* session = m_session.get();
    const BIO_METHOD* method = socketMethod();
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    if (bio == nullptr) {
        throw TlsError(libraryReason(nullptr));
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor)));
    BIO_set_init(bio, 1);
    // the session owns the BIO from here on
    SSL_set_bio(session, bio, bio);
    // Without the name or address to check, any certificate of a trusted authority would do:
    // a failure here ends the attempt rather than verify the chain alone.
    X509_VERIFY_PARAM* check = SSL_get0_param(session);
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool bound = isAddress(host)
                           ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1
                           : setServerName(session, host) &&
                                 X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
    if (!bound) {
        throw TlsError("can't set the name the certificate must bear: " + libraryReason(nullptr));
    }
    SSL_set_connect_state(session);
}

TransferStep OpenSslSession::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_session.get());
    const int error = errno;
    if (result == 1) {
        return {};
    }
    return stepOf(result, error);
}

TransferStep OpenSslSession::write(std::string_view bytes) {
    ERR_clear_error();
    const int result = SSL_write(m_session.get(), bytes.data(), clampedSize(bytes.size()));
    const int error = errno;
    if (result > 0) {
        return moved(result);
    }
    return stepOf(result, error);
}

TransferStep OpenSslSession::read(char* buffer, std::size_t size) {
    ERR_clear_error();
    const int result = SSL_read(m_session.get(), buffer, clampedSize(size));
    const int error = errno;
    if (result > 0) {
        return moved(result);
    }
    if (SSL_get_error(m_session.get(), result) == SSL_ERROR_SSL &&
        ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        return stepOfKind(TransferStep::Kind::Closed);
    }
    return stepOf(result, error);
}

void OpenSslSession::close() noexcept {
    if (m_session) {
        SSL_shutdown(m_session.get());
        ERR_clear_error();
    }
}

TransferStep OpenSslSession::stepOf(int result, int systemError) {
    using Kind = TransferStep::Kind;
    switch (SSL_get_error(m_session.get(), result)) {
    case SSL_ERROR_WANT_READ:
        return stepOfKind(Kind::WantRead);
    case SSL_ERROR_WANT_WRITE:
        return stepOfKind(Kind::WantWrite);
    case SSL_ERROR_ZERO_RETURN:
        return stepOfKind(Kind::Closed);
    case SSL_ERROR_SYSCALL:
        if (ERR_peek_error() == 0 && systemError != 0) {
            TransferStep step = stepOfKind(Kind::SystemError);
            step.systemError = systemError;
            return step;
        }
        break;
    default:
        break;
    }
    TransferStep step = stepOfKind(Kind::TlsError);
    step.reason = libraryReason(m_session.get());
    return step;
}

} // namespace

std::unique_ptr<TlsSession> openTlsSession(const std::string& caName,
                                           std::string_view authorities) {
    return std::make_unique<OpenSslSession>(
        SharedContexts::instance().context(caName, caName.empty() ? "" : authorities));
}

} // namespace telvoro
