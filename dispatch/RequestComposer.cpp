#include "dispatch/RequestComposer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace telvoro {
namespace {

using namespace std::string_view_literals;

constexpr auto kCrLf = "\r\n"sv;
constexpr auto kVersion = " HTTP/1.0\r\n"sv;
constexpr auto kContentType = "Content-type: application/octet-stream\r\n"sv;
constexpr auto kReferer = "Referer: "sv;
constexpr auto kContentLength = "Content-length: "sv;

// The code page a gate's `encoding` names, or nullopt when the text goes out as the
// Windows-1251 it is; the catalogue's default "Win1251" names Windows-1251 too, so a gate
// without an `encoding` key works from the first send on. An unknown name raises rather than
// fall back on the code page of an earlier send, which would make what a gate gets depend
// on which gate was used before.
[[nodiscard]] std::optional<TCodePage> targetCodePage(std::string_view encoding) {
    const std::optional<TCodePage> page = codePageNamed(encoding);
    if (!page) {
        throw std::runtime_error("Found error in codepage settings");
    }
    if (*page == TCodePage::CP1251) {
        return std::nullopt;
    }
    return page;
}

// The body's pieces, each a view into the gate record, the window values or the converted
// text, so that the request's length is known before a byte of it is written.
struct BodyPieces {
    std::string_view numberField;
    std::string_view phone;
    std::string_view russian; // empty when not sent
    std::string_view flash;   // empty when not sent
    std::string_view textField;
    std::string_view text;
};

[[nodiscard]] std::size_t bodySize(const BodyPieces& body, const FormEncoder& encoder) noexcept {
    std::size_t size = body.numberField.size() + 1 + encoder.encodedSize(body.phone) + 1;
    if (!body.russian.empty()) {
        size += body.russian.size() + 1;
    }
    if (!body.flash.empty()) {
        size += body.flash.size() + 1;
    }
    return size + body.textField.size() + 1 + encoder.encodedSize(body.text);
}

void appendBody(std::string& out, const BodyPieces& body, const FormEncoder& encoder) {
    out.append(body.numberField).append(1, '=');
    encoder.appendEncoded(out, body.phone);
    out.append(1, '&');
    if (!body.russian.empty()) {
        out.append(body.russian).append(1, '&');
    }
    if (!body.flash.empty()) {
        out.append(body.flash).append(1, '&');
    }
    out.append(body.textField).append(1, '=');
    encoder.appendEncoded(out, body.text);
}

} // namespace

std::string composeRequest(const Gateway& gate, const WindowValues& values, TCyrCoder& coder,
                           const FormEncoder& encoder) {
    const std::optional<TCodePage> target = targetCodePage(gate.encoding.view());
    coder.SetText(values.messageText);
    if (target) {
        coder.Target = *target;
        coder.Convert();
    }
    const std::string text = coder.GetText();

    const BodyPieces body{
        .numberField = gate.numberfield.view(),
        .phone = values.phoneNumber,
        .russian = values.russian ? gate.russian.view() : std::string_view{},
        .flash = values.flash ? gate.flash.view() : std::string_view{},
        .textField = gate.textfield.view(),
        .text = text,
    };
    const std::size_t length = bodySize(body, encoder);
    std::array<char, 20> digits{};
    const auto lengthEnd = std::to_chars(digits.data(), digits.data() + digits.size(), length).ptr;
    const std::string_view lengthText(digits.data(), std::size_t(lengthEnd - digits.data()));

    std::string request;
    request.reserve(gate.method.size() + 1 + gate.path.size() + kVersion.size() +
                    kContentType.size() + kReferer.size() + gate.referer.size() + kCrLf.size() +
                    kContentLength.size() + lengthText.size() + 2 * kCrLf.size() + length +
                    kCrLf.size());
    request.append(gate.method.view()).append(1, ' ').append(gate.path.view()).append(kVersion);
    request.append(kContentType);
    request.append(kReferer).append(gate.referer.view()).append(kCrLf);
    request.append(kContentLength).append(lengthText).append(kCrLf).append(kCrLf);
    appendBody(request, body, encoder);
    request.append(kCrLf);
    return request;
}

void sendmessage(const GatewayTable& gateways, const WindowValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket) {
    // Every record is tried: two gates of the same name each get their own request.
    for (const Gateway& gate : gateways.inUse()) {
        if (gate.name != values.gateText) {
            continue;
        }
        std::string request = composeRequest(gate, values, coder, encoder);
        socket.deactivate();
        socket.setHost(gate.host.view());
        socket.setPort(gate.port);
        socket.activate(std::move(request));
    }
}

} // namespace telvoro
