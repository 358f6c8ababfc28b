#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telvoro {

// Why an attempt stopped short of its answer: a kind and its figures, which failureText words.
// The socket layer says what happened; the words are made in one place.
struct Failure {
    enum class Kind : std::uint8_t {
        lookup,   // the name did not resolve: the resolver's `code` and `text`
        connect,  // no address could be connected to: errno `code` of the address tried last
        noSocket, // the system gave no socket
        timeout,  // the gate's timeout of `code` seconds passed in `phase`
        system,   // a send or recv failed in `phase`: errno `code`
        tls,      // the TLS library failed or refused: its reason `text`
        caFile,   // the authorities file `text` (a path) is not a regular file of at most 1 MiB
    };
    // Where the attempt was; `system` words differ by it.
    enum class Phase : std::uint8_t {
        connecting, // the lookup, the connection and the TLS handshake
        sending,    // writing the request
        reading,    // awaiting the answer
    };

    Kind kind = Kind::connect;
    Phase phase = Phase::connecting;
    int code = 0;
    std::string text;
};

// The message of `failure` in an attempt to `host` (Windows-1251, as the gate has it) and
// `port`, HOST:PORT as endpointText writes them:
//   lookup    "Windows socket error: TEXT (CODE), on API 'ASync Lookup'", as
//             "... Name or service not known (-2), ...";
//   connect   "Asynchronous socket error CODE" (111 when refused);
//   noSocket  "Can't create new socket";
//   timeout   "Timed out after CODE s connecting to HOST:PORT", "... sending to HOST:PORT",
//             and "no answer within CODE s" while reading;
//   system    "TLS error: STRERROR (HOST:PORT)" while connecting (the handshake), else
//             "Windows socket error: STRERROR (CODE), on API 'send'" ('recv' while reading),
//             as "Connection reset by peer (104)";
//   tls       "TLS error: TEXT (HOST:PORT)";
//   caFile    "cafile TEXT is not a regular file of at most 1 MiB".
[[nodiscard]] std::string failureText(const Failure& failure, std::string_view host,
                                      std::uint16_t port);

} // namespace telvoro
