#include "answer/HostAddress.h"

#include <gtest/gtest.h>

namespace telvoro {
namespace {

// One rule for where the host goes: the resolver, the Host line, a message.
TEST(HostAddress, PutsAnIpv6AddressInBracketsOnceAndGivesItBareToTheResolver) {
    const struct {
        const char* host;
        const char* resolver;
        const char* bracketed;
        const char* endpoint; // with port 8125
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1:8125"},
        {"gate.example", "gate.example", "gate.example", "gate.example:8125"},
        {"::1", "::1", "[::1]", "[::1]:8125"},
        {"[::1]", "::1", "[::1]", "[::1]:8125"},
        {"fe80::1%eth0", "fe80::1%eth0", "[fe80::1%eth0]", "[fe80::1%eth0]:8125"},
        // what is no address stays as written
        {"[", "[", "[", "[:8125"},
        {"[::1", "[::1", "[::1", "[::1:8125"},
        {"", "", "", ":8125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(resolverHost(c.host), c.resolver);
        EXPECT_EQ(bracketedHost(c.host), c.bracketed);
        EXPECT_EQ(endpointText(c.host, 8125), c.endpoint);
    }
    EXPECT_EQ(endpointText("\xF8\xEB\xFE\xE7.example", 80), "шлюз.example:80");
}

} // namespace
} // namespace telvoro
