// The request that curl sends for an example, as exampleRequest makes it: the URL's parts as
// curl sends them (not as QUrl would write them), the method, -G's query, the header lines
// that -H replaces or removes, Basic credentials from each place, and what it refuses.

#include "fromcurl/ExampleRequest.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro::fromcurl {
namespace {

using Args = std::vector<std::string>;

ExampleRequest requestOf(const Args& args) {
    return exampleRequest(readCurlArguments(args));
}

std::string joined(const Args& args) {
    std::string text;
    for (const std::string& arg : args) {
        text.append(text.empty() ? "" : " ").append(arg);
    }
    return text;
}

std::vector<std::string> lines(const ExampleRequest& request) {
    std::vector<std::string> lines;
    for (const HeaderLine& header : request.headers) {
        lines.push_back(header.line);
    }
    return lines;
}

TEST(ExampleRequest, TheTargetGoesAsWrittenAndTheAuthorityAsHostTakesIt) {
    const struct {
        Args args;
        bool tls;
        const char* host;
        std::uint16_t port;
        const char* method;
        const char* path;
        std::optional<std::string> query;
    } cases[] = {
        {{"HTTPS://API.Example.com"}, true, "api.example.com", 443, "GET", "/", std::nullopt},
        {{"http://h:8080/a/b?x=1#fragment"}, false, "h", 8080, "GET", "/a/b", "x=1"},
        {{"http://[::1]:99/v6"}, false, "::1", 99, "GET", "/v6", std::nullopt},
        {{"https://h/?"}, true, "h", 443, "GET", "/", ""},
        // curl sends %41, %7e and %zz as written, where QUrl would write A, %7E and %25zz
        {{"http://h/p%41th?q=%7e%zz&r=a+b"}, false, "h", 80, "GET", "/p%41th", "q=%7e%zz&r=a+b"},
        {{"-g", "http://h/{x}[1]"}, false, "h", 80, "GET", "/{x}[1]", std::nullopt},
        {{"https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/"},
         true,
         "xn--e1afmkfd.xn--p1ai",
         443,
         "GET",
         "/",
         std::nullopt},
        {{"-d", "a=1", "http://h/"}, false, "h", 80, "POST", "/", std::nullopt},
        {{"-X", "PUT", "-d", "a=1", "http://h/"}, false, "h", 80, "PUT", "/", std::nullopt},
        // -G puts the data into the query as curl joins it
        {{"-G", "-d", "a=1", "http://h/x"}, false, "h", 80, "GET", "/x", "a=1"},
        {{"-G", "-d", "a=1", "http://h/x?"}, false, "h", 80, "GET", "/x", "a=1"},
        {{"-G", "-d", "a=1", "http://h/x?y=1&"}, false, "h", 80, "GET", "/x", "y=1&a=1"},
        {{"-G", "-d", "a=1", "--data-urlencode", "t=a b", "http://h/x?y=1"},
         false,
         "h",
         80,
         "GET",
         "/x",
         "y=1&a=1&t=a+b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const ExampleRequest request = requestOf(c.args);
        EXPECT_EQ(request.tls, c.tls);
        EXPECT_EQ(request.host, c.host);
        EXPECT_EQ(request.port, c.port);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.body.has_value(), c.method != std::string("GET"));
    }
}

TEST(ExampleRequest, AnHeaderReplacesOrRemovesCurlsOwnLineOfItsName) {
    const struct {
        Args args;
        std::vector<std::string> lines;
        std::optional<std::string> contentType;
        std::optional<std::string> referer;
    } cases[] = {
        {{"-A", "agent/1", "-e", "http://r/", "-d", "x", "http://h/"},
         {"User-Agent: agent/1"},
         "application/x-www-form-urlencoded",
         "http://r/"},
        {{"-A", "a1", "-H", "user-agent: h1", "-e", "r1", "-H", "Referer: r2", "-d", "x",
          "http://h/"},
         {"user-agent: h1"},
         "application/x-www-form-urlencoded",
         "r2"},
        // "Name:" removes curl's own line, "Name;" sends it empty, a word without either is none
        {{"-A", "a1", "-H", "User-Agent:", "-H", "Accept:  ", "-H", "X-E;", "-H", "X-Foo", "-H",
          "X-S:   spaced  ", "http://h/"},
         {"X-E:", "X-S:   spaced  "},
         std::nullopt,
         std::nullopt},
        {{"--json", "{}", "http://h/"}, {"Accept: application/json"}, "application/json", {}},
        {{"--json", "{}", "-H", "Accept: application/xml", "-H", "content-type: text/x",
          "http://h/"},
         {"Accept: application/xml"},
         "text/x",
         std::nullopt},
        // a GET has no contenttype=, so its Content-Type is a line of its own
        {{"-G", "--json", "{}", "http://h/"},
         {"Accept: application/json", "Content-Type: application/json"},
         std::nullopt,
         std::nullopt},
        {{"-H", "Content-Type: text/plain", "http://h/"},
         {"Content-Type: text/plain"},
         std::nullopt,
         std::nullopt},
        {{"-e", "", "-A", "", "-H", "Expect:", "-H", "Expect: 100-continue", "-d", "x",
          "http://h/"},
         {},
         "application/x-www-form-urlencoded",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const ExampleRequest request = requestOf(c.args);
        EXPECT_EQ(lines(request), c.lines);
        EXPECT_EQ(request.contentType, c.contentType);
        EXPECT_EQ(request.referer, c.referer);
    }
}

TEST(ExampleRequest, BasicCredentialsComeFromEachPlace) {
    const struct {
        Args args;
        const char* user;
        const char* password;
        const char* from;
        const char* line;
    } cases[] = {
        {{"-u", "us:pa:ss", "http://h/"}, "us", "pa:ss", "-u", "Authorization: Basic "},
        {{"http://u%40x:p%3Aw@h/"}, "u@x", "p:w", "the URL", "Authorization: Basic "},
        // base64 of "alice:open sesame", as the example writes it out
        {{"-H", "authorization: basic   YWxpY2U6b3BlbiBzZXNhbWU=", "http://h/"},
         "alice",
         "open sesame",
         "the Authorization line",
         "authorization: basic   "},
        // curl sends the written-out line alone
        {{"-u", "a:b", "-H", "Authorization: Basic YWxpY2U6b3BlbiBzZXNhbWU=", "http://h/"},
         "alice",
         "open sesame",
         "the Authorization line",
         "Authorization: Basic "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const ExampleRequest request = requestOf(c.args);
        ASSERT_TRUE(request.basic);
        EXPECT_EQ(request.basic->user, c.user);
        EXPECT_EQ(request.basic->password, c.password);
        EXPECT_EQ(request.basic->from, c.from);
        EXPECT_EQ(request.basic->line, c.line);
        EXPECT_TRUE(lines(request).empty());
    }
    const ExampleRequest bearer =
        requestOf({"-u", "a:b", "-H", "Authorization: Bearer t0k", "http://h/"});
    EXPECT_FALSE(bearer.basic);
    EXPECT_EQ(lines(bearer), std::vector<std::string>{"Authorization: Bearer t0k"});
    EXPECT_EQ(bearer.notes.back(), "-u: left out, since the Authorization line replaces it");
}

TEST(ExampleRequest, RefusesWhatCurlWouldSendOtherwiseOrAGateCannot) {
    const struct {
        Args args;
        const char* error;
    } cases[] = {
        {{"api.example.com/sms?key=k"},
         "the URL names no scheme: write http:// or https://, which curl would guess"},
        {{"ftp://h/x"}, "the URL's scheme ftp is neither http nor https"},
        {{"http://h/a b"}, "the URL holds a space or a control byte, which curl refuses"},
        {{"http://h/{a,b}"},
         "the URL holds {} or [], which curl reads as a pattern of several requests: give -g, "
         "or write them as %7B %7D %5B %5D"},
        {{"http://h/a/../b"},
         "the URL's path holds a .. segment, which curl takes out: write the path without it"},
        {{"http://h/./b"},
         "the URL's path holds a . segment, which curl takes out: write the path without it"},
        {{"http://u:pa55@h:99999/"}, "the URL's user, host and port do not read as a URL's"},
        {{"http://u:pa55@/x"}, "the URL's user, host and port do not read as a URL's"},
        {{"-u", "alice", "http://h/"},
         "-u without a password, for which curl would ask: write -u user:password"},
        {{"-u", "a:b", "http://c:d@h/"},
         "the example gives -u and a user in the URL: leave one out"},
        {{"-H", "Authorization: Basic not-base64!", "http://h/"},
         "the Authorization: Basic line holds no base64 of user:password"},
        {{"-H", "Authorization: Basic YWxpY2U=", "http://h/"},
         "the Authorization: Basic line holds no base64 of user:password"},
        {{"-X", "post", "-d", "a=1", "http://h/"},
         "-X post: a method in capitals, without blanks, is what servers take"},
        {{"-X", "", "-d", "a=1", "http://h/"},
         "-X : a method in capitals, without blanks, is what servers take"},
        {{"-X", "GET", "-d", "a=1", "http://h/"}, "-X GET with data: a GET gate sends no body"},
        {{"-X", "POST", "http://h/?to=1"},
         "-X POST without data: a gate of any method but GET sends a body"},
        {{"-d", "a=1", "-H", "Content-Type:", "http://h/"},
         "-H Content-Type: removes the body's type, which a gate always sends"},
        {{"-H", "Host: other", "http://h/"}, "-H Host: Telvoro writes that line itself"},
        {{"-d", "a", "-H", "content-length: 9", "http://h/"},
         "-H content-length: Telvoro writes that line itself"},
        {{"-H", "@headers.txt", "http://h/"},
         "-H @headers.txt reads header lines from a file: put them in the example"},
        {{"-m", "2.5", "http://h/"}, "-m 2.5: a gate's timeout is whole seconds, at least 1"},
        {{"-m", "0", "http://h/"}, "-m 0: a gate's timeout is whole seconds, at least 1"},
        {{"-G", "-d", "text=a b", "http://h/"},
         "-G puts data with a space or a control byte into the URL, which curl refuses: write "
         "it as --data-urlencode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        EXPECT_THROW_MSG((void)requestOf(c.args), c.error);
    }
}

} // namespace
} // namespace telvoro::fromcurl
