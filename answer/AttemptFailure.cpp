/*
 * Words a Failure as the one message that a report shows. failureText chooses by kind and, for
 * timeouts and system errors, by phase too, while the helpers build the shapes that several cases
 * share. The meaning of the failure's code follows its kind: a resolver's code, an errno or a
 * number of seconds.
 */
#include "answer/AttemptFailure.h"

#include "answer/HostAddress.h"

#include <cstring>

namespace telvoro {
namespace {

// Texts are put together by appending: GCC 12 misjudges `"..." + std::string` at -O3.
[[nodiscard]] std::string windowsSocketError(std::string_view text, int code,
                                             std::string_view api) {
    std::string message = "Windows socket error: ";
    // The chain of appends yields a reference to the local string, so the function must return by
    // value, which copies it out.
    return message.append(text)
        .append(" (")
        .append(std::to_string(code))
        .append("), on API '")
        .append(api)
        .append("'");
}

[[nodiscard]] std::string tlsError(std::string_view reason, std::string_view host,
                                   std::uint16_t port) {
    std::string message = "TLS error: ";
    return message.append(reason).append(" (").append(endpointText(host, port)).append(")");
}

// `doing` brings its own preposition: 30 and "sending to" give "Timed out after 30 s sending to
// HOST:PORT".
[[nodiscard]] std::string timedOut(int seconds, std::string_view doing, std::string_view host,
                                   std::uint16_t port) {
    std::string message = "Timed out after ";
    return message.append(std::to_string(seconds))
        .append(" s ")
        .append(doing)
        .append(" ")
        .append(endpointText(host, port));
}

} // namespace

std::string failureText(const Failure& failure, std::string_view host, std::uint16_t port) {
    using Kind = Failure::Kind;
    using Phase = Failure::Phase;
    switch (failure.kind) {
    case Kind::lookup:
        // The resolver's own text is used because its codes, such as -2, are not errno values that
        // strerror could word.
        return windowsSocketError(failure.text, failure.code, "ASync Lookup");
    case Kind::connect:
        return std::string("Asynchronous socket error ").append(std::to_string(failure.code));
    case Kind::noSocket:
        return "Can't create new socket";
    case Kind::timeout:
        switch (failure.phase) {
        case Phase::connecting:
            return timedOut(failure.code, "connecting to", host, port);
        case Phase::sending:
            return timedOut(failure.code, "sending to", host, port);
        case Phase::reading:
            return std::string("no answer within ")
                .append(std::to_string(failure.code))
                .append(" s");
        }
        // Reached only by a phase outside the enumerators, which then gets the empty text at the
        // end.
        break;
    case Kind::system:
        // Lookup and connection failures have kinds of their own, so an errno in this phase is
        // worded as the handshake's, without its number.
        if (failure.phase == Phase::connecting) {
            return tlsError(std::strerror(failure.code), host, port);
        }
        // strerror may reuse its buffer on a later call; the helper copies the text into the
        // message at once.
        return windowsSocketError(std::strerror(failure.code), failure.code,
                                  failure.phase == Phase::sending ? "send" : "recv");
    case Kind::tls:
        return tlsError(failure.text, host, port);
    case Kind::caFile:
        return std::string("cafile ")
            .append(failure.text)
            .append(" is not a regular file of at most 1 MiB");
    }
    return {};
}

} // namespace telvoro
