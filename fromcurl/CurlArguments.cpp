#include "fromcurl/CurlArguments.h"

#include "fromcurl/ExampleError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace telvoro::fromcurl {
namespace {

using namespace std::string_literals;

// What an option does to the request.
enum class Take {
    url,
    method,
    data,          // -d: "@FILE" without CR and LF
    dataRaw,       // no "@"
    dataBinary,    // "@FILE" as it is
    dataUrlencode, // URL-encoded
    json,          // --data-binary's, with the JSON type and Accept
    get,
    header,
    user,
    userAgent,
    referer,
    cacert,
    maxTime,
    httpVersion, // Telvoro speaks HTTP/1.0 whatever curl would
    noByte,      // changes no byte of the request
    location,    // follows redirects, which Telvoro never does
    insecure,
    form,
};

struct CurlOption {
    std::string_view name;
    char letter = 0; // its short name, 0 for none
    Take take;
    bool value = true; // takes a value
};

// The options of curl that describe a request, and those that change no byte of it.
constexpr std::array kCurlOptions{
    CurlOption{"--url", 0, Take::url},
    CurlOption{"--request", 'X', Take::method},
    CurlOption{"--data", 'd', Take::data},
    CurlOption{"--data-raw", 0, Take::dataRaw},
    CurlOption{"--data-binary", 0, Take::dataBinary},
    CurlOption{"--data-urlencode", 0, Take::dataUrlencode},
    CurlOption{"--json", 0, Take::json},
    CurlOption{"--get", 'G', Take::get, false},
    CurlOption{"--header", 'H', Take::header},
    CurlOption{"--user", 'u', Take::user},
    CurlOption{"--user-agent", 'A', Take::userAgent},
    CurlOption{"--referer", 'e', Take::referer},
    CurlOption{"--cacert", 0, Take::cacert},
    CurlOption{"--max-time", 'm', Take::maxTime},
    CurlOption{"--http1.0", '0', Take::httpVersion, false},
    CurlOption{"--http1.1", 0, Take::httpVersion, false},
    CurlOption{"--silent", 's', Take::noByte, false},
    CurlOption{"--show-error", 'S', Take::noByte, false},
    CurlOption{"--verbose", 'v', Take::noByte, false},
    CurlOption{"--include", 'i', Take::noByte, false},
    CurlOption{"--output", 'o', Take::noByte},
    CurlOption{"--globoff", 'g', Take::noByte, false},
    CurlOption{"--location", 'L', Take::location, false},
    CurlOption{"--insecure", 'k', Take::insecure, false},
    CurlOption{"--form", 'F', Take::form},
    CurlOption{"--form-string", 0, Take::form},
};

// No file that an example posts is anywhere near this long.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::string readFile(const std::string& option, const std::string& path) {
    if (path == "-") {
        throw ExampleError(option + " @- reads standard input: put the data itself in the example");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ExampleError(option + ": can't read " + path + ": " + std::strerror(errno));
    }
    std::string bytes;
    std::array<char, 1 << 16> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxFileBytes) {
            throw ExampleError(option + ": " + path + " is longer than 1 MiB");
        }
    }
    if (in.bad()) {
        throw ExampleError(option + ": can't read " + path);
    }
    return bytes;
}

// --data-urlencode's forms: content, =content, name=content, @file, name@file; the name is
// what comes before the first "=" or "@", whichever comes first.
std::string urlencodedData(const std::string& value) {
    const std::size_t at = value.find_first_of("=@");
    if (at == std::string::npos) {
        return curlUrlEncoded(value);
    }
    const std::string name = value.substr(0, at);
    const std::string rest = value.substr(at + 1);
    if (value[at] == '@') {
        const std::string encoded = curlUrlEncoded(readFile("--data-urlencode", rest));
        return name.empty() ? encoded : name + "=" + encoded;
    }
    return name.empty() ? curlUrlEncoded(rest) : name + "=" + curlUrlEncoded(rest);
}

class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const std::string> args) : m_args(args) {}

    CurlArguments read() && {
        for (m_at = 0; m_at < m_args.size(); ++m_at) {
            const std::string& arg = m_args[m_at];
            if (arg.starts_with("--")) {
                // a long option, its value the next word
                const auto option = std::ranges::find(kCurlOptions, arg, &CurlOption::name);
                if (option == kCurlOptions.end()) {
                    unknown(arg);
                }
                take(*option, arg, option->value ? nextWord(arg) : std::string());
            } else if (arg.size() > 1 && arg.front() == '-') {
                shortOptions(arg);
            } else {
                url(arg);
            }
        }
        if (m_request.url.empty() && !m_urlGiven) {
            throw ExampleError("the example names no URL");
        }
        if (!m_noByte.empty()) {
            std::string names;
            for (const std::string& name : m_noByte) {
                names.append(names.empty() ? "" : ", ").append(name);
            }
            // first of the notes, before those the options wrote as they were read
            std::vector<std::string> notes{"left out, since they change no byte of the request: " +
                                           names};
            std::ranges::move(m_request.notes, std::back_inserter(notes));
            m_request.notes = std::move(notes);
        }
        return std::move(m_request);
    }

private:
    // Short options run together ("-sSL"); one that takes a value takes the rest of the word
    // or, when none is left, the next word.
    void shortOptions(const std::string& arg) {
        for (std::size_t i = 1; i < arg.size(); ++i) {
            const std::string name = "-"s + arg[i];
            const auto option = std::ranges::find(kCurlOptions, arg[i], &CurlOption::letter);
            if (option == kCurlOptions.end()) {
                unknown(name);
            }
            if (!option->value) {
                take(*option, name, {});
                continue;
            }
            take(*option, name, i + 1 < arg.size() ? arg.substr(i + 1) : nextWord(name));
            return;
        }
    }

    std::string nextWord(const std::string& option) {
        if (m_at + 1 == m_args.size()) {
            throw ExampleError("curl's option " + option + " needs a value");
        }
        return m_args[++m_at];
    }

    [[noreturn]] static void unknown(const std::string& option) {
        throw ExampleError("curl's option " + option +
                           " is not one that from-curl can carry over into a gate");
    }

    void url(const std::string& value) {
        if (m_urlGiven) {
            throw ExampleError("the example names two URLs; a gate sends one request");
        }
        m_urlGiven = true;
        m_request.url = value;
    }

    void take(const CurlOption& option, const std::string& name, std::string value) {
        CurlArguments& request = m_request;
        switch (option.take) {
        case Take::url:
            url(value);
            break;
        case Take::method:
            request.method = value;
            break;
        case Take::data:
            if (value.starts_with('@')) {
                value = readFile(name, value.substr(1));
                std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
            }
            request.data.push_back({value});
            break;
        case Take::dataRaw:
            request.data.push_back({value});
            break;
        case Take::dataBinary:
        case Take::json:
            if (value.starts_with('@')) {
                value = readFile(name, value.substr(1));
            }
            request.data.push_back({value, option.take == Take::json});
            request.json = request.json || option.take == Take::json;
            break;
        case Take::dataUrlencode:
            request.data.push_back({urlencodedData(value)});
            break;
        case Take::get:
            request.get = true;
            break;
        case Take::header:
            request.headers.push_back(value);
            break;
        case Take::user:
            request.user = value;
            break;
        case Take::userAgent:
            request.userAgent = value;
            break;
        case Take::referer:
            // ";auto" asks for a Referer on each redirect, which Telvoro never follows
            if (value.ends_with(";auto")) {
                value.resize(value.size() - 5);
            }
            request.referer = value;
            break;
        case Take::cacert:
            request.cacert = value;
            break;
        case Take::maxTime:
            request.maxTime = value;
            break;
        case Take::httpVersion:
            request.notes.push_back(name + ": Telvoro speaks HTTP/1.0 to every gate");
            break;
        case Take::noByte:
            if (name == "-g" || name == "--globoff") {
                request.globOff = true;
            }
            if (std::ranges::find(m_noByte, name) == m_noByte.end()) {
                m_noByte.push_back(name);
            }
            break;
        case Take::location:
            request.notes.push_back(name + ": Telvoro follows no redirect");
            break;
        case Take::insecure:
            throw ExampleError("Telvoro always verifies certificates; give cafile= for a private "
                               "CA");
        case Take::form:
            throw ExampleError(name + " sends a multipart form, which no gate sends");
        }
    }

    std::span<const std::string> m_args;
    std::size_t m_at = 0;
    CurlArguments m_request;
    bool m_urlGiven = false;
    std::vector<std::string> m_noByte;
};

} // namespace

std::string CurlArguments::joinedData() const {
    std::string joined;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && !data[i].json) {
            joined.push_back('&');
        }
        joined.append(data[i].bytes);
    }
    return joined;
}

CurlArguments readCurlArguments(std::span<const std::string> args) {
    return ArgumentReader(args).read();
}

std::string curlUrlEncoded(std::string_view bytes) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' || c == '~';
        if (c == ' ') {
            out.push_back('+');
        } else if (kept) {
            out.push_back(c);
        } else {
            out.append(1, '%').append(1, hex[byte >> 4]).append(1, hex[byte & 0xF]);
        }
    }
    return out;
}

} // namespace telvoro::fromcurl
