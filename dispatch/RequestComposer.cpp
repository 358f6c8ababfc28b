#include "dispatch/RequestComposer.h"

#include "answer/HostAddress.h"
#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "dispatch/GateTemplate.h"
#include "dispatch/MessageLength.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace telvoro {
namespace {

using namespace std::string_view_literals;

constexpr auto kCrLf = "\r\n"sv;

// The message text as the gate expects it. The catalogue's default "Win1251" names
// Windows-1251 too, so a gate without an `encoding` key works from the first send on. An
// unknown name raises rather than fall back on the code page of an earlier send, which would
// make what a gate gets depend on which gate was used before. The text ends before its first
// zero byte, as the converter reads it; one that the code page leaves as it is is a view of
// `message`, one converted is kept in `converted`.
[[nodiscard]] std::string_view gateText(std::string_view encoding, std::string_view message,
                                        TCyrCoder& coder, std::string& converted) {
    const std::optional<TCodePage> page = codePageNamed(encoding);
    const bool utf8 = !page && namesUtf8(encoding);
    if (!page && !utf8) {
        throw std::runtime_error("Found error in codepage settings");
    }
    if (page == TCodePage::CP1251) {
        return message.substr(0, message.find('\0'));
    }
    coder.SetText(message);
    if (page) {
        coder.Target = *page;
        coder.Convert();
    }
    converted = utf8 ? fromWindows1251(coder.GetText()) : coder.GetText();
    return converted;
}

[[nodiscard]] std::string form(const Gateway& gate, const MessageValues& values,
                               std::string_view number, std::string_view text,
                               const FormEncoder& encoder) {
    // room for the longest form, so that the string grows once: a byte's escape takes three
    std::string out;
    out.reserve(gate.numberfield.size() + gate.russian.size() + gate.flash.size() +
                gate.textfield.size() + 3 * (number.size() + text.size()) + 6);
    out.append(gate.numberfield.view()).append(1, '=');
    encoder.appendEncoded(out, number);
    out.append(1, '&');
    if (values.russian && !gate.russian.empty()) {
        out.append(gate.russian.view()).append(1, '&');
    }
    if (values.flash && !gate.flash.empty()) {
        out.append(gate.flash.view()).append(1, '&');
    }
    out.append(gate.textfield.view()).append(1, '=');
    encoder.appendEncoded(out, text);
    return out;
}

// What joins a GET form to its path: a path that already carries a query gets "&", one
// that ends where a field would start gets nothing.
[[nodiscard]] std::string_view querySeparator(std::string_view path) {
    if (path.ends_with('?') || path.ends_with('&')) {
        return {};
    }
    return path.find('?') == std::string_view::npos ? "?"sv : "&"sv;
}

// A switch that is neither on nor off stops the send: guessing either way could send in the
// clear what the gate meant to protect.
std::string gatePrefix(const Gateway& gate) {
    return "Gate " + fromWindows1251(gate.name.view()) + ": ";
}

// How `body` escapes its values; the form of old for a record without a bodyformat. JSON is
// UTF-8 (RFC 8259), so a JSON body in any other code page would be no JSON.
Escaping bodyFormat(const Gateway& gate) {
    const std::string_view format = gate.bodyformat.view();
    if (format.empty() || equalsIgnoringAsciiCase(format, "form")) {
        return Escaping::form;
    }
    if (equalsIgnoringAsciiCase(format, "xml")) {
        return Escaping::xml;
    }
    if (!equalsIgnoringAsciiCase(format, "json")) {
        throw std::runtime_error(gatePrefix(gate) + "bodyformat=" + fromWindows1251(format) +
                                 " is none of form, json, xml");
    }
    if (!namesUtf8(gate.encoding.view())) {
        throw std::runtime_error(gatePrefix(gate) + "bodyformat=json needs encoding=UTF8");
    }
    return Escaping::json;
}

// Composition without secrets: a gate that needs one cannot be composed.
class NoSecrets final : public SecretSource {
public:
    std::string secretOf(const Gateway& gate) override {
        throw std::runtime_error(gatePrefix(gate) + "this send has no secrets to give");
    }
};

void requireSwitch(const Gateway& gate, std::string_view key, const Switch& value) {
    if (value.invalid()) {
        throw std::runtime_error(invalidSwitchMessage(gate, key, value));
    }
}

// The forms that GateRequest::secretForms lists.
std::vector<std::string> secretForms(std::string_view secret, std::string basic) {
    std::vector<std::string> forms{std::string(secret)};
    for (const Escaping escaping : {Escaping::form, Escaping::json, Escaping::xml}) {
        try {
            forms.push_back(escapedValue("secret", secret, escaping));
        } catch (const TemplateError&) {
            // xml refuses the secret: no request carried it so
        }
    }
    forms.push_back(std::move(basic));
    return forms;
}

void appendHostLine(std::string& request, const Gateway& gate) {
    request.append("Host: ").append(bracketedHost(gate.host.view()));
    const std::uint16_t schemeDefault = gate.tls.on() ? 443 : 80;
    if (gate.port != schemeDefault) {
        request.append(1, ':').append(std::to_string(gate.port));
    }
    request.append(kCrLf);
}

} // namespace

bool callsBack(const Gateway& gate) noexcept {
    const auto headers = gate.headersInUse();
    return usesPlaceholder(gate.path.view(), "reporturl") ||
           usesPlaceholder(gate.body.view(), "reporturl") ||
           std::ranges::any_of(
               headers, [](const auto& line) { return usesPlaceholder(line.view(), "reporturl"); });
}

GateRequest composeGateRequest(const Gateway& gate, const MessageValues& values, TCyrCoder& coder,
                               const FormEncoder& encoder, SecretSource& secrets,
                               ReportLinks* links) {
    requireSwitch(gate, "hostheader", gate.hostheader);
    requireSwitch(gate, "tls", gate.tls);
    requireSwitch(gate, "numbercheck", gate.numbercheck);
    const Escaping bodyEscaping = bodyFormat(gate);
    const bool inQuery = equalsIgnoringAsciiCase(gate.method.view(), "GET");
    if (inQuery && !gate.body.empty()) {
        throw std::runtime_error(gatePrefix(gate) + "body with method=GET: a GET sends no body");
    }
    // the number as the gate takes it, wherever the request places it
    const std::string number = gateNumber(gate, values.phoneNumber);
    std::string converted;
    const std::string_view text =
        gateText(gate.encoding.view(), values.messageText, coder, converted);
    std::string secret;
    std::string basic;
    const bool withSecret = needsSecret(gate);
    if (withSecret) {
        secret = secrets.secretOf(gate);
        basic = base64(std::string(gate.user.view()).append(1, ':').append(secret));
    }
    GateRequest request;
    std::string reportUrl;
    if (links != nullptr && callsBack(gate)) {
        ReportLink link = links->next();
        reportUrl = std::move(link.url);
        std::vector<ByteRange> none;
        PlaceholderValues suffixValues;
        suffixValues.number = number;
        expandTemplate(gate.reportsuffix.view(), TemplatePlace::reportSuffix, Escaping::none,
                       suffixValues, reportUrl, none);
        request.reportTokenHash = std::move(link.tokenHash);
    }
    const PlaceholderValues placed{
        .number = number,
        .text = text,
        .russian = values.russian ? gate.russian.view() : std::string_view(),
        .flash = values.flash ? gate.flash.view() : std::string_view(),
        .user = gate.user.view(),
        .secret = secret,
        .basic = basic,
        .id = {},
        .reportUrl = reportUrl,
    };
    const auto expand = [&](std::string_view from, TemplatePlace place, Escaping escaping,
                            GateRequest& into) {
        try {
            expandTemplate(from, place, escaping, placed, into.bytes, into.secretBytes);
        } catch (const TemplateError& error) {
            throw std::runtime_error(gatePrefix(gate) + error.what());
        }
    };
    std::string& bytes = request.bytes;
    if (withSecret) {
        request.secretForms = secretForms(secret, basic);
    }

    // the header lines of a gate take a few hundred bytes (at most some 3,000 with the
    // catalogue's field widths, which grow the string once); a plan composes a request for
    // each number of its list, where a room of 4 KiB each cost a twentieth of its time
    bytes.reserve(text.size() * 3 + 512);
    bytes.append(gate.method.view()).append(1, ' ');
    const std::size_t pathStart = bytes.size();
    expand(gate.path.view(), TemplatePlace::path, Escaping::form, request);
    const std::string_view target = std::string_view(bytes).substr(pathStart);
    request.path = target.substr(0, target.find('?'));
    // a path that places the number or the text is the whole request target
    const bool wholeTarget =
        usesPlaceholder(gate.path.view(), "number") || usesPlaceholder(gate.path.view(), "text");
    if (inQuery && !wholeTarget) {
        bytes.append(querySeparator(gate.path.view()))
            .append(form(gate, values, number, text, encoder));
    }
    bytes.append(" HTTP/1.0\r\n"sv);
    if (gate.hostheader.on()) {
        appendHostLine(bytes, gate);
    }
    if (!inQuery) {
        bytes.append("Content-type: "sv).append(gate.contenttype.view()).append(kCrLf);
    }
    if (!sendsNoReferer(gate)) {
        bytes.append("Referer: "sv).append(gate.referer.view()).append(kCrLf);
    }
    const auto headers = gate.headersInUse();
    for (std::size_t n = 1; n <= headers.size(); ++n) {
        const std::size_t start = bytes.size();
        expand(headers[n - 1].view(), TemplatePlace::header, Escaping::none, request);
        if (!isHeaderLine(std::string_view(bytes).substr(start))) {
            throw std::runtime_error(gatePrefix(gate) + "header_" + std::to_string(n) +
                                     " is not a header line");
        }
        bytes.append(kCrLf);
    }
    if (inQuery) {
        bytes.append(kCrLf);
        return request;
    }
    // the body goes after the header, which needs its length first
    GateRequest body;
    if (gate.body.empty()) {
        body.bytes = form(gate, values, number, text, encoder);
    } else {
        expand(gate.body.view(), TemplatePlace::body, bodyEscaping, body);
    }
    bytes.append("Content-length: "sv).append(std::to_string(body.bytes.size())).append(kCrLf);
    bytes.append(kCrLf);
    for (const ByteRange& range : body.secretBytes) {
        request.secretBytes.push_back({range.begin + bytes.size(), range.end + bytes.size()});
    }
    bytes.append(body.bytes);
    // a form ends as a browser's did; a body of the gate's own goes as it stands
    if (gate.body.empty()) {
        bytes.append(kCrLf);
    }
    return request;
}

std::string composeRequest(const Gateway& gate, const MessageValues& values, TCyrCoder& coder,
                           const FormEncoder& encoder) {
    NoSecrets none;
    return composeGateRequest(gate, values, coder, encoder, none).bytes;
}

bool sendsNoReferer(const Gateway& gate) noexcept {
    return equalsIgnoringAsciiCase(gate.referer.view(), kNoReferer);
}

TCyrCoder sendConverter() {
    TCyrCoder coder;
    coder.Source = TCodePage::CP1251;
    coder.Target = TCodePage::CP1251;
    return coder;
}

std::string invalidSwitchMessage(const Gateway& gate, std::string_view key, const Switch& value) {
    std::string message = "Gate ";
    return message.append(fromWindows1251(gate.name.view()))
        .append(": ")
        .append(key)
        .append("=")
        .append(fromWindows1251(value.text.view()))
        .append(" is neither 0 nor 1");
}

std::string noGateMessage(std::string_view gateText) {
    return "No gate named \"" + fromWindows1251(gateText) + "\"";
}

void Composition::raiseFailure() const {
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Composition composeDeliveries(const GatewayTable& gateways, const MessageValues& values,
                              TCyrCoder& coder, const FormEncoder& encoder,
                              std::string_view catalogueDirectory) {
    NoSecrets none;
    return composeDeliveries(gateways, values, coder, encoder, catalogueDirectory, none);
}

Composition composeDeliveries(const GatewayTable& gateways, const MessageValues& values,
                              TCyrCoder& coder, const FormEncoder& encoder,
                              std::string_view catalogueDirectory, SecretSource& secrets,
                              ReportLinks* links) {
    Composition composition;
    try {
        const auto records = gateways.inUse();
        const auto named = [&](const Gateway& gate) { return gate.name == values.gateText; };
        if (std::ranges::none_of(records, named)) {
            throw std::runtime_error(noGateMessage(values.gateText));
        }
        requireWithinMaxParts(gateways, values.gateText, values.messageText);
        // Every record is tried: two gates of the same name each get their own request.
        for (const Gateway& gate : records) {
            if (!named(gate)) {
                continue;
            }
            GateRequest request = composeGateRequest(gate, values, coder, encoder, secrets, links);
            if (gate.host.empty()) {
                throw std::runtime_error(std::string(kNoAddressMessage));
            }
            // the terms first, since they may fail and no delivery goes half made; the
            // delivery is made where it stays, as a plan composes one for each number
            DeliveryTerms terms = deliveryTerms(gate, catalogueDirectory);
            Delivery& delivery = composition.deliveries.emplace_back();
            delivery.terms = std::move(terms);
            delivery.terms.secretForms = std::move(request.secretForms);
            delivery.terms.requestPath = std::move(request.path);
            delivery.terms.reportTokenHash = std::move(request.reportTokenHash);
            delivery.host = gate.host.view();
            delivery.port = gate.port;
            delivery.bytes = std::move(request.bytes);
            delivery.secretBytes = std::move(request.secretBytes);
        }
    } catch (...) {
        composition.failure = std::current_exception();
    }
    return composition;
}

void sendmessage(const GatewayTable& gateways, const MessageValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket,
                 std::string_view catalogueDirectory, SecretSource& secrets, ReportLinks* links) {
    Composition composition =
        composeDeliveries(gateways, values, coder, encoder, catalogueDirectory, secrets, links);
    for (Delivery& delivery : composition.deliveries) {
        socket.deactivate();
        socket.start(std::move(delivery));
    }
    composition.raiseFailure();
}

} // namespace telvoro

namespace telvoro {

bool statusNeedsSecret(const Gateway& gate) noexcept {
    const auto headers = gate.headersInUse();
    return usesPlaceholder(gate.statuspath.view(), "secret") ||
           std::ranges::any_of(headers, [](const auto& line) {
               return usesPlaceholder(line.view(), "secret") ||
                      usesPlaceholder(line.view(), "basic");
           });
}

// The status request shares the send's pieces: the same switches, Host line, header lines
// and secret, so that a gate answers it as it answers a send.
Delivery composeStatusDelivery(const Gateway& gate, std::string_view id, std::string_view number,
                               std::string_view catalogueDirectory, SecretSource& secrets) {
    requireSwitch(gate, "hostheader", gate.hostheader);
    requireSwitch(gate, "tls", gate.tls);
    if (gate.host.empty()) {
        throw std::runtime_error(std::string(kNoAddressMessage));
    }
    std::string secret;
    std::string basic;
    if (statusNeedsSecret(gate)) {
        secret = secrets.secretOf(gate);
        basic = base64(std::string(gate.user.view()).append(1, ':').append(secret));
    }
    // the number as the send placed it, in the gate's numberformat
    const std::string gateForm = gateNumber(gate, number);
    PlaceholderValues placed;
    placed.number = gateForm;
    placed.user = gate.user.view();
    placed.secret = secret;
    placed.basic = basic;
    placed.id = id;
    Delivery delivery;
    std::string& bytes = delivery.bytes;
    bytes.append(gate.statusmethod.view()).append(1, ' ');
    const std::size_t pathStart = bytes.size();
    expandTemplate(gate.statuspath.view(), TemplatePlace::statusPath, Escaping::form, placed, bytes,
                   delivery.secretBytes);
    const std::string_view target = std::string_view(bytes).substr(pathStart);
    const std::string path(target.substr(0, target.find('?')));
    bytes.append(" HTTP/1.0\r\n");
    if (gate.hostheader.on()) {
        appendHostLine(bytes, gate);
    }
    const auto headers = gate.headersInUse();
    for (std::size_t n = 1; n <= headers.size(); ++n) {
        const std::size_t start = bytes.size();
        expandTemplate(headers[n - 1].view(), TemplatePlace::header, Escaping::none, placed, bytes,
                       delivery.secretBytes);
        if (!isHeaderLine(std::string_view(bytes).substr(start))) {
            throw std::runtime_error(gatePrefix(gate) + "header_" + std::to_string(n) +
                                     " is not a header line");
        }
        bytes.append(kCrLf);
    }
    const std::string_view method = gate.statusmethod.view();
    if (!equalsIgnoringAsciiCase(method, "GET") && !equalsIgnoringAsciiCase(method, "HEAD")) {
        bytes.append("Content-length: 0").append(kCrLf);
    }
    bytes.append(kCrLf);
    delivery.host = std::string(gate.host.view());
    delivery.port = gate.port;
    delivery.terms = deliveryTerms(gate, catalogueDirectory);
    if (statusNeedsSecret(gate)) {
        delivery.terms.secretForms = secretForms(secret, basic);
    }
    delivery.terms.requestPath = path;
    delivery.terms.keepsAnswer = true;
    return delivery;
}

} // namespace telvoro
