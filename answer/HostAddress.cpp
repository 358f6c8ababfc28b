/*
 * Converts a gate's host between its bare and bracketed forms, and recognises loopback from the
 * text alone, without resolving a name.
 */
#include "answer/HostAddress.h"

#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace telvoro {

std::string_view resolverHost(std::string_view host) noexcept {
    // The size test keeps front() and back() from being called on an empty view.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

std::string bracketedHost(std::string_view host) {
    if (host.find(':') == std::string_view::npos || host.starts_with('[')) {
        return std::string(host);
    }
    std::string text;
    return text.append(1, '[').append(host).append(1, ']');
}

std::string endpointText(std::string_view host, std::uint16_t port) {
    // Windows-1251 keeps "[", "]" and ":" as they are, so the brackets survive the conversion
    return fromWindows1251(bracketedHost(host)).append(1, ':').append(std::to_string(port));
}

bool isLoopbackHost(std::string_view host) {
    if (equalsIgnoringAsciiCase(host, "localhost")) {
        return true;
    }
    // inet_pton needs a terminating null, which a view does not promise, hence the copy.
    const std::string address(resolverHost(host));
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace telvoro
