#pragma once

#include "fromcurl/CurlArguments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace telvoro::fromcurl {

// A header line of the example as curl sends it.
struct HeaderLine {
    std::string name;  // as written
    std::string line;  // the whole line, "Name: value" as written
    std::string value; // after the ":" and the blanks that follow it
};

// The user and password of Basic authentication, from -u, the URL or a written-out
// Authorization: Basic line.
struct BasicCredentials {
    std::string user;
    std::string password;
    std::string from; // "-u", "the URL", "the Authorization line": where it stood
    std::string line; // the header line as written, "Authorization: Basic X" for -u and the URL
};

// The request that curl sends for the example, in the pieces a gate is made of.
struct ExampleRequest {
    bool tls = false;
    std::string host; // as host= takes it: the URL's, in lower case, IPv6 without brackets
    std::uint16_t port = 0;
    std::string method;
    std::string path;                       // the request target up to its "?", as curl sends it
    std::optional<std::string> query;       // after the "?"; nullopt without one
    std::optional<std::string> body;        // nullopt: no body
    std::optional<std::string> contentType; // the value of its Content-Type line, if any
    bool json = false;                      // --json
    // the example's other header lines: each -H (but Host, Content-Type, Referer, Expect),
    // -A's User-Agent and --json's Accept, unless an -H of the same name replaces them
    std::vector<HeaderLine> headers;
    std::optional<std::string> referer; // -e, or an -H Referer
    std::optional<BasicCredentials> basic;
    std::optional<std::string> caFile; // --cacert, made absolute
    std::optional<int> timeout;        // -m, whole seconds
    std::vector<std::string> notes;
};

// The request of `args` as curl sends it: the method (-X, else POST with data and GET
// without, or with -G, which appends the data to the query as curl does); the URL's scheme,
// which must be http or https, host, port (the scheme's own unless given), user and
// password (taken like -u, with a note), and its target as written, the fragment left out
// and "/" for an empty path; the header lines, an -H replacing curl's own line of its name
// (User-Agent, Accept, Content-Type, Referer, Authorization) and "Name:" removing it; the
// body's Content-Type, curl's application/x-www-form-urlencoded for data and
// application/json for --json. An Authorization: Basic line is decoded into `basic`.
// Raises ExampleError for what curl would not send, or a gate cannot: another scheme; a URL
// that QUrl cannot read; a space or control byte in it; {} or [] in it without -g, which
// curl reads as a pattern of several requests; "." or ".." in its path, which curl takes
// out; a user without a password ("-u user" asks for one); -u beside a user in the URL; a
// Basic line that is no base64 of "user:password"; a method with a small letter or a blank;
// a GET with a body; another method without
// one; a body whose Content-Type an -H removed; an -H Host, Content-Length or
// Transfer-Encoding; an -H "@file"; an -m that is no whole number of seconds from 1.
[[nodiscard]] ExampleRequest exampleRequest(const CurlArguments& args);

} // namespace telvoro::fromcurl
