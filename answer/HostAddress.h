#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a gate's host is written where it goes: to the resolver, into the Host line, into a
// message. One rule for IPv6 addresses serves all three: a host with a ":" is an IPv6
// address, which the resolver takes bare and an authority ("[::1]:8080") in brackets.
namespace telvoro {

// The host as the resolver takes it: an address in square brackets ("[::1]") without them,
// anything else as it is.
[[nodiscard]] std::string_view resolverHost(std::string_view host) noexcept;

// The host as an authority writes it, bytes as given: a host with a ":" that does not start
// with "[" in square brackets ("::1" gives "[::1]"), any other as it is ("[::1]",
// "gate.example").
[[nodiscard]] std::string bracketedHost(std::string_view host);

// "HOST:PORT" as messages name a gate's server: bracketedHost of the Windows-1251 given, in
// UTF-8 ("[::1]:8080", "шлюз.example:80").
[[nodiscard]] std::string endpointText(std::string_view host, std::uint16_t port);

// Whether `host` names this machine's loopback, where nothing crosses a network: an IPv4
// address of 127.0.0.0/8 in dotted decimal, ::1 (bare or in brackets), or "localhost" in any
// letter case.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

} // namespace telvoro
