#include "dispatch/RequestComposer.h"

#include "cyrcoder/TextBytes.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace telvoro {
namespace {

using namespace std::string_view_literals;

constexpr auto kCrLf = "\r\n"sv;

// The message text as the gate expects it. The catalogue's default "Win1251" names
// Windows-1251 too, so a gate without an `encoding` key works from the first send on. An
// unknown name raises rather than fall back on the code page of an earlier send, which would
// make what a gate gets depend on which gate was used before.
[[nodiscard]] std::string gateText(std::string_view encoding, std::string_view message,
                                   TCyrCoder& coder) {
    const std::optional<TCodePage> page = codePageNamed(encoding);
    const bool utf8 = !page && namesUtf8(encoding);
    if (!page && !utf8) {
        throw std::runtime_error("Found error in codepage settings");
    }
    coder.SetText(message);
    if (page && *page != TCodePage::CP1251) {
        coder.Target = *page;
        coder.Convert();
    }
    return utf8 ? fromWindows1251(coder.GetText()) : coder.GetText();
}

[[nodiscard]] std::string form(const Gateway& gate, const WindowValues& values,
                               std::string_view text, const FormEncoder& encoder) {
    std::string out(gate.numberfield.view());
    out.append(1, '=').append(encoder.encode(values.phoneNumber)).append(1, '&');
    if (values.russian && !gate.russian.empty()) {
        out.append(gate.russian.view()).append(1, '&');
    }
    if (values.flash && !gate.flash.empty()) {
        out.append(gate.flash.view()).append(1, '&');
    }
    return out.append(gate.textfield.view()).append(1, '=').append(encoder.encode(text));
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
void requireSwitch(const Gateway& gate, std::string_view key, const Switch& value) {
    if (value.invalid()) {
        throw std::runtime_error(invalidSwitchMessage(gate, key, value));
    }
}

void appendHostLine(std::string& request, const Gateway& gate) {
    const std::string_view host = gate.host.view();
    const bool bareIpv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
    request.append("Host: ");
    if (bareIpv6) {
        request.append(1, '[').append(host).append(1, ']');
    } else {
        request.append(host);
    }
    const std::uint16_t schemeDefault = gate.tls.on() ? 443 : 80;
    if (gate.port != schemeDefault) {
        request.append(1, ':').append(std::to_string(gate.port));
    }
    request.append(kCrLf);
}

} // namespace

std::string composeRequest(const Gateway& gate, const WindowValues& values, TCyrCoder& coder,
                           const FormEncoder& encoder) {
    requireSwitch(gate, "hostheader", gate.hostheader);
    requireSwitch(gate, "tls", gate.tls);
    const std::string text = gateText(gate.encoding.view(), values.messageText, coder);
    const std::string body = form(gate, values, text, encoder);
    const bool inQuery = equalsIgnoringAsciiCase(gate.method.view(), "GET");

    // the header lines take at most some 300 bytes with the catalogue's field widths
    std::string request;
    request.reserve(body.size() + 512);
    request.append(gate.method.view()).append(1, ' ').append(gate.path.view());
    if (inQuery) {
        request.append(querySeparator(gate.path.view())).append(body);
    }
    request.append(" HTTP/1.0\r\n");
    if (gate.hostheader.on()) {
        appendHostLine(request, gate);
    }
    if (!inQuery) {
        request.append("Content-type: ").append(gate.contenttype.view()).append(kCrLf);
    }
    request.append("Referer: ").append(gate.referer.view()).append(kCrLf);
    if (inQuery) {
        return request.append(kCrLf);
    }
    request.append("Content-length: ").append(std::to_string(body.size())).append(kCrLf);
    return request.append(kCrLf).append(body).append(kCrLf);
}

TCyrCoder sendConverter() {
    TCyrCoder coder;
    coder.Source = TCodePage::CP1251;
    coder.Target = TCodePage::CP1251;
    return coder;
}

DeliveryTerms deliveryTerms(const Gateway& gate) {
    return DeliveryTerms{
        .gateName = std::string(gate.name.view()),
        .tls = gate.tls.on(),
        .caFile = std::string(gate.cafile.view()),
        .timeoutSeconds = gate.timeout,
        .replyString = std::string(gate.replystring.view()),
    };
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

void sendmessage(const GatewayTable& gateways, const WindowValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket) {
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
        std::string request = composeRequest(gate, values, coder, encoder);
        socket.deactivate();
        socket.setHost(gate.host.view());
        socket.setPort(gate.port);
        socket.setDelivery(deliveryTerms(gate));
        socket.activate(std::move(request));
    }
}

} // namespace telvoro
