// Arbitrary gateway fields (cut to their widths), phone number and message text through
// composition. Every request must hold exactly its header pieces in order (a GET gate's with
// the form in the query and no body; any other with the body that its Content-length counts
// and CR LF); the form must be the one that an independent form encoding of the phone number
// and the converted text gives, so no byte of either reaches the request unencoded; the Host
// line must give a server that reads it the gate's host and port; each delivery goes to its
// gate's host and port under its name. An encoding that names no code page must fail with no
// delivery, whatever the converter's Target was before, and so must an empty host before its
// gate has one.
//
// Input: one byte of flags (bit 0 Russian, bit 1 Flash, bit 2 a second gate of the same
// name, bits 3-5 the encoding, bits 6-7 the converter's Target beforehand), two bytes of
// port, a byte of further flags (bit 0 a Host line, bit 1 TLS, bit 2 the method GET in the
// letter case of bit 3), then the fields name, host, referer, path, method, russian, flash,
// numberfield, textfield, encoding, contenttype and phone, each as one length byte and its
// bytes, and the message text as the rest.
#include "FuzzInput.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace telvoro;
using fuzzing::Input;
using fuzzing::require;

// The form encoding, written out again the plain way.
std::string referenceEncoding(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ') {
            out += '+';
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            out += escape;
        }
    }
    for (const char c : out) {
        require(c != '\r' && c != '\n', "a CR or LF survived the form encoding");
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// How the text goes out: as it is, converted into a code page, or as UTF-8; throws for a
// name that is none of these.
struct ReferenceTarget {
    std::optional<TCodePage> page;
    bool utf8 = false;
};
ReferenceTarget referenceTarget(std::string_view encoding) {
    const std::string name = upper(encoding);
    if (name == "CP1251" || name == "WIN1251") {
        return {};
    }
    if (name == "UTF8" || name == "UTF-8") {
        return {std::nullopt, true};
    }
    if (name == "KOI8R") {
        return {TCodePage::KOI8R};
    }
    if (name == "CP866") {
        return {TCodePage::CP866};
    }
    if (name == "ISO8859") {
        return {TCodePage::ISO8859};
    }
    throw std::invalid_argument("no code page");
}

// Checks the Host line's value as a server reads it (RFC 9112 3.2, RFC 3986 3.2.2): an
// IP-literal in square brackets, or a name up to the ":" of the port, then ":" and the port
// in decimal, left out when it is the scheme's own. The server must find the gate's host
// (bare, as the resolver takes it) and its port; a host with a ":" must have come in
// brackets, since the server would take what follows it for the port. Hosts with brackets
// that do not wrap the whole are no authority at all and are not checked.
void checkHostValue(std::string_view value, const Gateway& gate) {
    const std::string_view host = gate.host.view();
    const bool wrapped = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    const std::string_view bare = wrapped ? host.substr(1, host.size() - 2) : host;
    if (bare.find_first_of("[]") != std::string_view::npos) {
        return;
    }
    std::string_view name;
    std::string_view rest;
    if (value.starts_with('[')) {
        const std::size_t close = value.find(']');
        require(close != std::string_view::npos, "Host line: an IP-literal without its ]");
        name = value.substr(1, close - 1);
        rest = value.substr(close + 1);
    } else {
        const std::size_t colon = value.find(':');
        name = value.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
    }
    require(name == bare, "Host line: the server reads another host");
    require(value.starts_with('[') == (wrapped || bare.find(':') != std::string_view::npos),
            "Host line: brackets where there is no IPv6 address, or none around one");
    const std::uint16_t schemes = gate.tls.on() ? 443 : 80;
    if (rest.empty()) {
        require(gate.port == schemes, "Host line: the port left out, but not the scheme's own");
        return;
    }
    require(rest.front() == ':' && rest.size() > 1, "Host line: no port after the host");
    unsigned port = 0;
    for (const char digit : rest.substr(1)) {
        require(digit >= '0' && digit <= '9' && port <= 65535, "Host line: a port not decimal");
        port = port * 10 + unsigned(digit - '0');
    }
    require(port == gate.port && port != schemes, "Host line: another port, or the scheme's own");
}

// What follows the Host line, byte for byte: the walk below checks each piece; this only
// tells where the Host line ends, whatever bytes the host holds.
std::size_t afterHostLine(const Gateway& gate, std::string_view body, bool get) {
    std::size_t size = telvoro::sendsNoReferer(gate)
                           ? 0
                           : std::string_view("Referer: \r\n").size() + gate.referer.view().size();
    if (get) {
        return size + 2;
    }
    size += std::string_view("Content-type: \r\n").size() + gate.contenttype.view().size();
    size +=
        std::string_view("Content-length: \r\n\r\n").size() + std::to_string(body.size()).size();
    return size + body.size() + 2;
}

// Walks the request piece by piece, as the gate's server reads it.
void checkRequest(std::string_view request, const Gateway& gate, std::string_view body) {
    const auto take = [&request](std::string_view piece, const char* what) {
        require(request.starts_with(piece), what);
        request.remove_prefix(piece.size());
    };
    const bool get = upper(gate.method.view()) == "GET";
    take(gate.method.view(), "request line: method");
    take(" ", "request line: blank");
    take(gate.path.view(), "request line: path");
    if (get) {
        const std::string_view path = gate.path.view();
        if (!path.ends_with('?') && !path.ends_with('&')) {
            take(path.find('?') == std::string_view::npos ? "?" : "&", "query separator");
        }
        take(body, "the form in the query");
    }
    take(" HTTP/1.0\r\n", "request line: version");
    if (gate.hostheader.on()) {
        take("Host: ", "Host line: name");
        const std::size_t after = afterHostLine(gate, body, get);
        require(request.size() >= after + 2, "Host line: the request ends too soon");
        const std::string_view value = request.substr(0, request.size() - after - 2);
        checkHostValue(value, gate);
        request.remove_prefix(value.size());
        take("\r\n", "Host line: end");
    }
    if (!get) {
        take("Content-type: ", "Content-type: name");
        take(gate.contenttype.view(), "Content-type: value");
        take("\r\n", "Content-type: end");
    }
    // referer=none sends no Referer line
    if (!telvoro::sendsNoReferer(gate)) {
        take("Referer: ", "Referer: name");
        take(gate.referer.view(), "Referer: value");
        take("\r\n", "Referer: end");
    }
    if (get) {
        require(request == "\r\n", "a GET request ends with the empty line");
        return;
    }
    take("Content-length: ", "piece 4: name");
    std::size_t length = 0;
    std::size_t digits = 0;
    while (digits < request.size() && request[digits] >= '0' && request[digits] <= '9') {
        length = length * 10 + std::size_t(request[digits] - '0');
        ++digits;
    }
    require(digits > 0 && (digits == 1 || request[0] != '0'), "piece 4: decimal length");
    request.remove_prefix(digits);
    take("\r\n", "piece 4: end");
    take("\r\n", "piece 5");
    require(request.size() == length + 2, "Content-length differs from the body's length");
    take(body, "the body");
    require(request == "\r\n", "the body's CR LF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t flags = input.byte();
    const std::uint8_t portLow = input.byte();
    const auto port = static_cast<std::uint16_t>(portLow | (input.byte() << 8));
    const std::uint8_t more = input.byte();

    auto gates = std::make_unique<GatewayTable>();
    Gateway& gate = gates->records[0];
    gate.name = input.field();
    gate.host = input.field();
    gate.port = port;
    gate.referer = input.field();
    // a path with placeholders is a template, which template_fuzz checks; here every path
    // is a form gate's as it always was
    std::string path(input.field());
    std::ranges::replace(path, '{', '(');
    gate.path = path;
    gate.method = input.field();
    if ((more & 4) != 0) {
        gate.method = (more & 8) != 0 ? "GET" : "get";
    }
    gate.hostheader.state = (more & 1) != 0 ? Switch::State::on : Switch::State::off;
    gate.tls.state = (more & 2) != 0 ? Switch::State::on : Switch::State::off;
    gate.russian = input.field();
    gate.flash = input.field();
    gate.numberfield = input.field();
    gate.textfield = input.field();
    constexpr const char* kEncodings[] = {"CP1251",  "win1251", "koi8r", "Cp866",
                                          "ISO8859", "UTF8",    "utf-8"};
    const std::string_view fuzzedEncoding = input.field();
    const unsigned choice = (flags >> 3) & 7U;
    gate.encoding = choice < 7 ? std::string_view(kEncodings[choice]) : fuzzedEncoding;
    gate.contenttype = input.field();
    gates->count = 1;
    if ((flags & 4) != 0) {
        gates->records[1] = gate;
        gates->records[1].host = "second";
        gates->count = 2;
    }

    MessageValues values;
    values.russian = (flags & 1) != 0;
    values.flash = (flags & 2) != 0;
    values.phoneNumber = input.field();
    values.messageText = input.rest();
    values.gateText = gate.name.view();

    TCyrCoder coder;
    coder.Target = static_cast<TCodePage>(flags >> 6);
    const TCodePage targetBefore = coder.Target;
    const FormEncoder encoder;
    // the failure's message, or empty when every gate was composed
    const auto failureOf = [](const Composition& composition) -> std::string {
        try {
            composition.raiseFailure();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    };

    ReferenceTarget target;
    try {
        target = referenceTarget(gate.encoding.view());
    } catch (const std::invalid_argument&) {
        const Composition composition = composeDeliveries(*gates, values, coder, encoder, {});
        require(failureOf(composition) == "Found error in codepage settings",
                "wrong failure for an encoding that names no code page");
        require(composition.deliveries.empty(), "a delivery before the encoding was checked");
        require(coder.Target == targetBefore, "Target changed for an unknown encoding");
        return 0;
    }

    TCyrCoder reference;
    reference.SetText(values.messageText);
    if (target.page) {
        reference.Target = *target.page;
        reference.Convert();
    }
    const std::string text =
        target.utf8 ? fromWindows1251(reference.GetText()) : reference.GetText();
    std::string body =
        std::string(gate.numberfield.view()) + "=" + referenceEncoding(values.phoneNumber) + "&";
    if (values.russian && !gate.russian.empty()) {
        body.append(gate.russian.view()).append("&");
    }
    if (values.flash && !gate.flash.empty()) {
        body.append(gate.flash.view()).append("&");
    }
    body.append(gate.textfield.view()).append("=").append(referenceEncoding(text));

    const Composition composition = composeDeliveries(*gates, values, coder, encoder, {});
    const std::string failure = failureOf(composition);
    require(failure.empty() || (failure == "No address specified" && gate.host.empty()),
            "failed for a gate with a code page and a host");
    // a gate without a host is refused before it has a delivery
    const std::size_t expected = failure.empty() ? static_cast<std::size_t>(gates->count) : 0;
    require(composition.deliveries.size() == expected, "one delivery for each gate of the name");
    for (std::size_t i = 0; i < expected; ++i) {
        const Gateway& sent = gates->records[i];
        const Delivery& delivery = composition.deliveries[i];
        require(delivery.host == sent.host.view(), "its host");
        require(delivery.port == sent.port, "its port");
        require(delivery.terms.gateName == sent.name.view(), "its terms");
        checkRequest(delivery.bytes, sent, body);
    }
    return 0;
}
