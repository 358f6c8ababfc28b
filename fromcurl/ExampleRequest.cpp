/*
 * Works out from the parsed curl arguments the request that curl would send, split into the pieces
 * of a gate. exampleRequest() runs one RequestBuilder, which takes the URL apart, settles method,
 * query and body, and then sorts the header lines and credentials. That order matters: headers()
 * looks at the body and the method, and credentials() at what the header lines left in m_basicLine
 * and m_authorization. What cannot be carried over raises ExampleError and ends the work, while
 * several things that are left out or reinterpreted add a note for the user.
 */
#include "fromcurl/ExampleRequest.h"

#include "base/TextBytes.h"
#include "fromcurl/ExampleError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace telvoro::fromcurl {
namespace {

using namespace std::string_literals;

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::string_view kJsonType = "application/json";

bool named(const HeaderLine& header, std::string_view name) {
    return equalsIgnoringAsciiCase(header.name, name);
}

// Returns a view into `text`, which must outlive it; empty when there is nothing but blanks.
std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// The -H lines as curl reads them: "Name: value" adds a line, "Name:" with nothing after it
// removes curl's own line of that name, "Name;" adds the empty line "Name:", and a word
// without either is left out by curl.
struct GivenHeaders {
    std::vector<HeaderLine> lines;
    // Names alone, as written. headers() compares them without regard to case to hold back curl's
    // own lines.
    std::vector<std::string> removed;
};

GivenHeaders givenHeaders(const std::vector<std::string>& headers,
                          std::vector<std::string>& notes) {
    GivenHeaders given;
    for (const std::string& header : headers) {
        // Comes before the search for a colon, since a file name may hold one.
        if (header.starts_with('@')) {
            throw ExampleError("-H " + header +
                               " reads header lines from a file: put them in "
                               "the example");
        }
        const std::size_t colon = header.find(':');
        if (colon != std::string::npos) {
            const std::string name = header.substr(0, colon);
            const std::string_view after = std::string_view(header).substr(colon + 1);
            // Blanks alone count as nothing: "Accept: " removes the line just as "Accept:" does.
            if (trimmedBlanks(after).empty()) {
                given.removed.push_back(name);
            } else {
                // Only the blanks before the value are cut. `line` keeps the whole header as
                // written, blanks and case included.
                const std::size_t value = after.find_first_not_of(" \t");
                given.lines.push_back({name, header, std::string(after.substr(value))});
            }
        } else if (header.ends_with(';')) {
            const std::string name = header.substr(0, header.size() - 1);
            given.lines.push_back({name, name + ":", ""});
        } else {
            notes.push_back("-H " + header + ": no header line, which curl leaves out too");
        }
    }
    return given;
}

// The scheme, the authority and the target of the URL as written.
struct UrlParts {
    bool tls = false;
    std::string authority;
    std::string path;
    std::optional<std::string> query;
};

UrlParts urlParts(const std::string& url, bool globOff) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        // the URL is not quoted: its query may hold the secret
        throw ExampleError("the URL names no scheme: write http:// or https://, which curl "
                           "would guess");
    }
    const std::string_view scheme = std::string_view(url).substr(0, schemeEnd);
    UrlParts parts;
    parts.tls = equalsIgnoringAsciiCase(scheme, "https");
    if (!parts.tls && !equalsIgnoringAsciiCase(scheme, "http")) {
        throw ExampleError("the URL's scheme " + std::string(scheme) +
                           " is neither http nor https");
    }
    const std::size_t start = schemeEnd + 3;
    // A URL may end with its authority; the clamp then leaves the target empty, which becomes "/"
    // below.
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    parts.authority = url.substr(start, end - start);
    // the fragment stays with curl
    const std::string target = url.substr(end, url.find('#', end) - end);
    if (std::ranges::any_of(url, [](char c) { return c == ' ' || isControlByte(c); })) {
        throw ExampleError("the URL holds a space or a control byte, which curl refuses");
    }
    // Square brackets are allowed in the authority, where an IPv6 address such as [::1] needs
    // them, but not in the target.
    if (!globOff && (target.find_first_of("{}[]") != std::string::npos ||
                     parts.authority.find_first_of("{}") != std::string::npos)) {
        throw ExampleError("the URL holds {} or [], which curl reads as a pattern of several "
                           "requests: give -g, or write them as %7B %7D %5B %5D");
    }
    const std::size_t question = target.find('?');
    parts.path = target.substr(0, question);
    // A "?" with nothing after it gives an empty query, which is not the same as none.
    if (question != std::string::npos) {
        parts.query = target.substr(question + 1);
    }
    if (parts.path.empty()) {
        parts.path = "/";
    }
    // `at` stands on the "/" before each segment, which holds from the start because the path
    // begins with one. For "/a/../b" it is 0, giving "a", then 2, giving "..", which is refused. A
    // "/" at the end yields an empty segment, and that passes.
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t next = parts.path.find('/', at + 1);
        const std::string_view segment =
            std::string_view(parts.path)
                .substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (segment == "." || segment == "..") {
            throw ExampleError("the URL's path holds a " + std::string(segment) +
                               " segment, which curl takes out: write the path without it");
        }
        at = next;
    }
    return parts;
}

// Where -G puts the data: after the query that the URL has, joined as curl joins it.
std::string withData(const std::optional<std::string>& query, const std::string& data) {
    if (!query) {
        return data;
    }
    // No second "&" is needed here: "a=1&" with "b=2" gives "a=1&b=2", and so does "a=1", through
    // the last return.
    if (query->empty() || query->ends_with('&')) {
        return *query + data;
    }
    return *query + "&" + data;
}

// Expects a header that isBasic() accepted, whose value has its first space right after the
// scheme's name.
BasicCredentials basicLine(const HeaderLine& header) {
    const std::string_view value = header.value;
    const std::string_view token = trimmedBlanks(value.substr(value.find(' ') + 1));
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(token.data(), static_cast<qsizetype>(token.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    // Stays empty when the base64 is broken, so the colon is not found either; the message leaves
    // the line out, as it may hold a password.
    const std::string pair = decoded ? decoded.decoded.toStdString() : std::string();
    const std::size_t colon = pair.find(':');
    if (!decoded || token.empty() || colon == std::string::npos) {
        throw ExampleError("the Authorization: Basic line holds no base64 of user:password");
    }
    // Split at the first colon, so a password may hold more of them: "u:p:q" gives "u" and "p:q".
    // The last piece is the line up to the token, with its case and blanks as written. rfind()
    // takes the token at the end, even if the same letters stand earlier in the line.
    return {pair.substr(0, colon), pair.substr(colon + 1), "the Authorization line",
            header.line.substr(0, header.line.rfind(token))};
}

// Asks for more than the six bytes of "basic ", in any case, so that something follows the scheme
// for basicLine() to read.
bool isBasic(const HeaderLine& header) {
    return named(header, "Authorization") && header.value.size() > 6 &&
           equalsIgnoringAsciiCase(std::string_view(header.value).substr(0, 6), "basic ");
}

int wholeSeconds(const std::string& value) {
    int seconds = 0;
    // from_chars() stops at the first byte that is no digit, hence the comparison with the end:
    // "1.5" stops at the point and is refused. A number too large for int comes back as an error,
    // and "0" or "-3" fails the lower limit.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        seconds < 1) {
        throw ExampleError("-m " + value + ": a gate's timeout is whole seconds, at least 1");
    }
    return seconds;
}

// Good for one build(), which moves the request out and can therefore be called only on an rvalue.
class RequestBuilder {
public:
    explicit RequestBuilder(const CurlArguments& args) : m_args(args) {}

    ExampleRequest build() && {
        ExampleRequest& request = m_request;
        // Starts from the notes that the arguments already carry, so those come first.
        request.notes = m_args.notes;
        const UrlParts url = urlParts(m_args.url, m_args.globOff);
        request.tls = url.tls;
        request.path = url.path;
        request.query = url.query;
        const QUrl authority = readAuthority(url);
        const bool hasData = !m_args.data.empty();
        // -X wins over both defaults. -G turns data into a GET, but "-G -X POST" stays a POST, has
        // no body and is refused below.
        request.method = m_args.method.value_or(hasData && !m_args.get ? "POST" : "GET");
        if (hasData && m_args.get) {
            const std::string data = m_args.joinedData();
            if (std::ranges::any_of(data, [](char c) { return c == ' ' || isControlByte(c); })) {
                throw ExampleError("-G puts data with a space or a control byte into the URL, "
                                   "which curl refuses: write it as --data-urlencode");
            }
            // The body stays unset here, since the data now belongs to the query.
            request.query = withData(request.query, data);
        } else if (hasData) {
            request.body = m_args.joinedData();
        }
        // servers take a method as written, and a request line's words hold no blank
        if (request.method.empty() || std::ranges::any_of(request.method, [](char c) {
                return (c >= 'a' && c <= 'z') || c == ' ' || isControlByte(c);
            })) {
            throw ExampleError("-X " + request.method +
                               ": a method in capitals, without blanks, is what servers take");
        }
        // Small letters were refused above, so this is true for "GET" alone.
        const bool get = equalsIgnoringAsciiCase(request.method, "GET");
        if (get && request.body) {
            throw ExampleError("-X " + request.method + " with data: a GET gate sends no body");
        }
        // Looks for the body and not for its size: data that joins to an empty string still counts
        // as one.
        if (!get && !request.body) {
            throw ExampleError("-X " + request.method +
                               " without data: a gate of any method but GET sends a body");
        }
        // Must run before credentials(), which has to know whether an Authorization line was
        // given.
        headers(get);
        credentials(authority);
        if (m_args.cacert && !request.tls) {
            request.notes.push_back("--cacert: left out, since the URL is not https");
        } else if (m_args.cacert) {
            // A relative path is taken from the current directory and tidied as text:
            // "ca/../root.pem" in /srv becomes "/srv/root.pem". Nothing here looks whether the
            // file exists.
            request.caFile = std::filesystem::absolute(*m_args.cacert).lexically_normal().string();
        }
        if (m_args.maxTime) {
            request.timeout = wholeSeconds(*m_args.maxTime);
            request.notes.push_back("-m " + *m_args.maxTime + ": timeout=" + *m_args.maxTime +
                                    ", which each step of a send may take");
        }
        return std::move(m_request);
    }

private:
    // Fills in host and port, and hands the QUrl back because credentials() reads the user and
    // password from it.
    QUrl readAuthority(const UrlParts& url) {
        // Built from scheme and authority with a bare "/", so that QUrl has no part in how path
        // and query are written.
        const QUrl authority(
            QString::fromStdString((url.tls ? "https://" : "http://") + url.authority + "/"),
            QUrl::StrictMode);
        if (!authority.isValid() || authority.host().isEmpty()) {
            // QUrl's words quote the authority, which may hold a password
            throw ExampleError("the URL's user, host and port do not read as a URL's");
        }
        m_request.host = authority.host(QUrl::FullyEncoded).toStdString();
        // The argument is the port to use when the URL names none: 443 for https, 80 for http.
        m_request.port = static_cast<std::uint16_t>(authority.port(url.tls ? 443 : 80));
        return authority;
    }

    void headers(bool get) {
        ExampleRequest& request = m_request;
        const GivenHeaders given = givenHeaders(m_args.headers, request.notes);
        // True for a line that an -H gives and for one that it removes, since either way curl's
        // own line must not be added.
        const auto givenNamed = [&](std::string_view name) {
            return std::ranges::any_of(given.lines,
                                       [&](const HeaderLine& h) { return named(h, name); }) ||
                   std::ranges::any_of(given.removed, [&](const std::string& removed) {
                       return equalsIgnoringAsciiCase(removed, name);
                   });
        };
        // curl's own lines of the example, unless an -H replaces them
        if (m_args.userAgent && !m_args.userAgent->empty() && !givenNamed("User-Agent")) {
            request.headers.push_back(
                {"User-Agent", "User-Agent: " + *m_args.userAgent, *m_args.userAgent});
        }
        if (m_args.json && !givenNamed("Accept")) {
            request.headers.push_back({"Accept", "Accept: application/json", "application/json"});
        }
        if (m_args.referer && !m_args.referer->empty() && !givenNamed("Referer")) {
            request.referer = m_args.referer;
        }
        // A type from an -H is not set here; takeLine() sets it further down.
        if (request.body && !givenNamed("Content-Type")) {
            request.contentType = m_args.json ? kJsonType : kFormType;
        }
        // --json with -G has no body whose type could be set, so the line goes out among the
        // ordinary headers.
        if (get && m_args.json && !givenNamed("Content-Type")) {
            request.headers.push_back(
                {"Content-Type", "Content-Type: application/json", "application/json"});
        }
        const bool contentTypeRemoved =
            std::ranges::any_of(given.removed, [](const std::string& removed) {
                return equalsIgnoringAsciiCase(removed, "Content-Type");
            });
        // Refused only with a body. On a GET the removal just means that no such line is added.
        if (request.body && contentTypeRemoved) {
            throw ExampleError("-H Content-Type: removes the body's type, which a gate always "
                               "sends");
        }
        for (const HeaderLine& header : given.lines) {
            takeLine(header, get);
        }
    }

    // An -H line of the example: to the key that sends it, or among the header lines.
    void takeLine(const HeaderLine& header, bool get) {
        ExampleRequest& request = m_request;
        // Host and the two lines that tell the body's length would clash with those written for
        // the send, so the example is refused instead of losing them silently.
        for (const std::string_view framing : {"Host", "Content-Length", "Transfer-Encoding"}) {
            if (named(header, framing)) {
                throw ExampleError("-H " + header.name + ": Telvoro writes that line itself");
            }
        }
        if (named(header, "Expect")) {
            request.notes.push_back("-H " + header.name + ": left out, Telvoro sends no Expect");
        } else if (named(header, "Content-Type") && !get) {
            // On a GET this branch is passed over, and the line ends up among the ordinary headers
            // below.
            request.contentType = header.value;
        } else if (named(header, "Referer")) {
            request.referer = header.value;
        } else if (isBasic(header)) {
            m_basicLine = basicLine(header);
        } else {
            // For a scheme such as Bearer the line itself is sent as a header, and the flag tells
            // credentials() that -u and the URL's user no longer count.
            if (named(header, "Authorization")) {
                m_authorization = true;
            }
            request.headers.push_back(header);
        }
    }

    // Basic authentication: a written-out line before -u, as curl sends only that one, and -u
    // before the URL's user.
    void credentials(const QUrl& authority) {
        ExampleRequest& request = m_request;
        const bool urlUser = !authority.userInfo().isEmpty();
        // Comes first, so the two together are refused even when an Authorization line would
        // replace both.
        if (m_args.user && urlUser) {
            throw ExampleError("the example gives -u and a user in the URL: leave one out");
        }
        if (m_basicLine || m_authorization) {
            if (m_args.user || urlUser) {
                request.notes.push_back(std::string(m_args.user ? "-u" : "the URL's user") +
                                        ": left out, since the Authorization line replaces it");
            }
            // Empty when the line is of another scheme; that line is already among the headers.
            request.basic = m_basicLine;
            return;
        }
        if (m_args.user) {
            // The first colon parts the two, so "u:p:q" has the password "p:q", and "u:" has an
            // empty one and is accepted.
            const std::size_t colon = m_args.user->find(':');
            if (colon == std::string::npos) {
                throw ExampleError("-u without a password, for which curl would ask: write -u "
                                   "user:password");
            }
            request.basic =
                BasicCredentials{m_args.user->substr(0, colon), m_args.user->substr(colon + 1),
                                 "-u", "Authorization: Basic "};
        } else if (urlUser) {
            // Decoded, because a URL must escape some characters: "a%40b" is the user "a@b". A
            // user without a password gets an empty one here, where -u would be refused.
            request.basic = BasicCredentials{authority.userName(QUrl::FullyDecoded).toStdString(),
                                             authority.password(QUrl::FullyDecoded).toStdString(),
                                             "the URL", "Authorization: Basic "};
            request.notes.push_back("the URL's user and password: taken like -u");
        }
    }

    // Only a reference, so the arguments must outlive the builder; exampleRequest() uses it up
    // within one expression.
    const CurlArguments& m_args;
    ExampleRequest m_request;
    // Set by takeLine() and kept apart from request.basic until credentials() has weighed it
    // against -u and the URL's user.
    std::optional<BasicCredentials> m_basicLine;
    bool m_authorization = false; // an -H Authorization of another scheme
};

} // namespace

ExampleRequest exampleRequest(const CurlArguments& args) {
    return RequestBuilder(args).build();
}

} // namespace telvoro::fromcurl
