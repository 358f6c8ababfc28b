#pragma once

#include "catalogue/BoundedText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace telvoro {

namespace detail {
// The first `count` elements of `all`, `count` taken as 0 when negative and as the array's
// size when above it, so a reader never loops past the storage.
template <typename T, std::size_t N>
[[nodiscard]] constexpr std::span<const T> leading(const std::array<T, N>& all,
                                                   std::int32_t count) noexcept {
    const auto used = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, N));
    return {all.data(), used};
}
} // namespace detail

// A gate's on-or-off key as loaded. The file may say 0 or 1 (as an integer of the profile
// files reads: "01" and "$1" too), false or true, no or yes, off or on, in any letter case;
// a missing key or an empty value is off. Any other value is `invalid`, and `text` keeps it
// as written: a send through the gate refuses it rather than guess, since a TLS gate must
// never go out in the clear because its value did not parse.
struct Switch {
    enum class State : std::uint8_t { off, on, invalid };
    State state = State::off;
    BoundedText<50> text; // the value as written, for `invalid`; empty otherwise

    [[nodiscard]] constexpr bool on() const noexcept { return state == State::on; }
    [[nodiscard]] constexpr bool invalid() const noexcept { return state == State::invalid; }
};

inline constexpr std::size_t kMaxOperators = 200;
inline constexpr std::size_t kMaxGateways = 200;
inline constexpr std::size_t kMaxPrefixes = 100;
inline constexpr std::size_t kMaxOperatorGates = 20;
inline constexpr std::size_t kMaxHeaderLines = 10;

// One section of opsoses.ini. Entry N of `prefixes` and `gates` (counted from 1) sits at
// index N - 1; only entries 1 to the matching count are meaningful, and a count of 0 or
// below means none. Loading keeps both counts within the capacities above.
struct Operator {
    BoundedText<20> name;
    std::int32_t prefixescount = 0;
    std::array<BoundedText<10>, kMaxPrefixes> prefixes;
    std::int32_t supportedgatescount = 0;
    std::array<BoundedText<25>, kMaxOperatorGates> gates;

    [[nodiscard]] constexpr auto prefixesInUse() const noexcept {
        return detail::leading(prefixes, prefixescount);
    }
    [[nodiscard]] constexpr auto gatesInUse() const noexcept {
        return detail::leading(gates, supportedgatescount);
    }
};

// One section of gates.ini. submitname, submitvalue, aditionalfields and deletefirst are
// loaded and kept, but nothing reads them. The fields from contenttype on reach the gates of
// today: the Content-type line's value, whether a Host line is sent, whether the connection
// is TLS, a file of certificate authorities trusted besides the system's, the seconds each
// phase of the delivery may take; a body template and how values are escaped into it, extra
// header lines (entry N of `headers`, from 1, at index N - 1, only the first `headerscount`
// meaningful), the account name and where its secret is kept; what a taken message's
// answer holds; and how the gateway sends the text on as SMS (dispatch/MessageLength.h): the
// coding it uses, and how many parts it takes; what one part costs. The fields from statuspath
// on ask the gate for the report of a message that it took, or tell it where to call back with
// one (report/): the status request's path and method, where its answer holds the state, the
// states that are final, for how long a report is sought, and where a callback's state is.
struct Gateway {
    BoundedText<25> name;
    BoundedText<30> host;
    std::uint16_t port = 0;
    BoundedText<100> referer;
    BoundedText<100> path;
    BoundedText<10> method;
    BoundedText<50> russian;
    BoundedText<50> flash;
    BoundedText<40> numberfield;
    BoundedText<200> textfield;
    BoundedText<20> submitname;
    BoundedText<20> submitvalue;
    BoundedText<10> encoding;
    BoundedText<50> replystring;
    BoundedText<255> aditionalfields;
    std::int32_t deletefirst = 0;
    BoundedText<100> contenttype;
    Switch hostheader;        // on: send a Host line
    Switch tls;               // on: the connection is TLS
    BoundedText<255> cafile;  // as written; a relative path is the catalogue directory's
    std::int32_t timeout = 0; // seconds, at least 1
    BoundedText<1024> body;   // a template; empty: the form is the body
    BoundedText<10> bodyformat;
    std::int32_t headerscount = 0;
    std::array<BoundedText<255>, kMaxHeaderLines> headers;
    BoundedText<100> user;
    BoundedText<255> secret; // "keyring", "env:NAME" or "file:PATH": where, never what
    BoundedText<100> okstatus;
    BoundedText<255> replyjson;
    BoundedText<100> messageid;
    BoundedText<10> coding;    // auto, gsm7, ucs2 or 8bit, as written
    std::int32_t maxparts = 0; // the most SMS one message may take; 0: no limit
    BoundedText<30> price;     // of one SMS part, "2.50 RUB" (catalogue/Price.h); empty: unknown
    // How its numbers are read and written (dispatch/GateNumber.h): the region a number
    // without "+" is read in ("RU"; empty: none), the form the gate wants it in, and whether
    // a number that its country never gives out is refused.
    BoundedText<10> region;
    BoundedText<20> numberformat; // asis, e164, international or national, as written
    Switch numbercheck;

    BoundedText<255> statuspath;      // a template; empty: the gate is not polled
    BoundedText<10> statusmethod;     // as written
    BoundedText<100> statusjson;      // a JSON pointer; empty: the body's first line
    BoundedText<255> statusdelivered; // comma lists of states, any letter case
    BoundedText<255> statusfailed;
    std::int32_t statusfor = 0;    // seconds after the send, at least 1
    BoundedText<255> reportsuffix; // a template after the report listener's address
    BoundedText<64> reportfield;   // a query or form field, or with "/" a JSON pointer

    [[nodiscard]] constexpr auto headersInUse() const noexcept {
        return detail::leading(headers, headerscount);
    }
};

// Records 1 to `count` (indices 0 to count - 1) are in use, in file order; 0 <= count <= 200.
struct OperatorTable {
    std::array<Operator, kMaxOperators> records;
    std::int32_t count = 0;

    [[nodiscard]] constexpr auto inUse() const noexcept { return detail::leading(records, count); }
};

struct GatewayTable {
    std::array<Gateway, kMaxGateways> records;
    std::int32_t count = 0;

    [[nodiscard]] constexpr auto inUse() const noexcept { return detail::leading(records, count); }
};

struct Catalogue {
    OperatorTable operators;
    GatewayTable gateways;
};

// The run's one catalogue, in static storage: empty until loaded, then only read.
[[nodiscard]] Catalogue& programCatalogue() noexcept;

} // namespace telvoro
