#include "dispatch/GateTemplate.h"

#include "base/TextBytes.h"
#include "dispatch/FormEncoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace telvoro {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kHex = "0123456789abcdef";

// Plain ASCII comparisons, so the locale has no say and a Cyrillic byte ends a word.
[[nodiscard]] constexpr bool isWordByte(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The word of a "{word}" that starts at `open`; nullopt when none does.
[[nodiscard]] std::optional<std::string_view> wordAt(std::string_view text, std::size_t open) {
    std::size_t end = open + 1;
    while (end < text.size() && isWordByte(text[end])) {
        ++end;
    }
    // The size test must come before text[end], since the word may run to the end of the text.
    // "{}", "{text" and the brace of {"a":1} all fail here and stay literal.
    if (end == open + 1 || end == text.size() || text[end] != '}') {
        return std::nullopt;
    }
    return text.substr(open + 1, end - open - 1);
}

// Each appends `value` escaped, the runs of bytes that go as they are in one append each, so
// that a message costs a few appends, not one a byte.
void appendJson(std::string_view value, std::string& out) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        // char may be signed: without the cast a byte from 0x80 up could compare below 0x20 and be
        // escaped as a control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && byte >= 0x20) {
            continue;
        }
        // Flushes the plain bytes before this one, then starts the next run after it; the append
        // after the loop writes the last run.
        out.append(value.substr(run, at - run));
        run = at + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
        }
    }
    out.append(value.substr(run));
}

void appendXml(std::string_view name, std::string_view value, std::string& out) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        const auto byte = static_cast<unsigned char>(c);
        const bool markup = c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
        if (!markup && (byte >= 0x20 || c == '\t' || c == '\n' || c == '\r')) {
            continue;
        }
        // `name` serves only this message. The runs before the last markup character are already
        // in `out` when this throws.
        if (!markup) {
            // XML 1.0's characters: no character reference makes the others well-formed
            throw TemplateError(std::string("{").append(name).append("} holds the byte 0x") +
                                kHex[byte >> 4] + kHex[byte & 0xF] + ", which XML cannot carry");
        }
        out.append(value.substr(run, at - run));
        run = at + 1;
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.append("&apos;");
        }
    }
    out.append(value.substr(run));
}

void appendEscaped(std::string_view name, std::string_view value, Escaping escaping,
                   std::string& out) {
    switch (escaping) {
    case Escaping::form:
        out.append(FormEncoder{}.encode(value));
        return;
    case Escaping::json:
        appendJson(value, out);
        return;
    case Escaping::xml:
        appendXml(name, value, out);
        return;
    case Escaping::none:
        break;
    }
    out.append(value);
}

// The value of the placeholder `name`, and whether it is written as it is and is secret.
struct Placed {
    std::string_view value;
    bool asWritten = false;
    bool secret = false;
};

[[nodiscard]] Placed placed(std::string_view name, const PlaceholderValues& values) {
    if (name == "number") {
        return {values.number};
    }
    if (name == "text") {
        return {values.text};
    }
    if (name == "russian") {
        return {values.russian, true};
    }
    if (name == "flash") {
        return {values.flash, true};
    }
    if (name == "user") {
        return {values.user};
    }
    if (name == "secret") {
        return {values.secret, false, true};
    }
    if (name == "id") {
        return {values.id};
    }
    if (name == "reporturl") {
        return {values.reportUrl};
    }
    return {values.basic, false, true};
}

} // namespace

bool isPlaceholder(std::string_view name, TemplatePlace place) noexcept {
    const auto among = [&](auto names) { return std::ranges::find(names, name) != names.end(); };
    switch (place) {
    case TemplatePlace::statusPath:
        return among(std::array{"id"sv, "number"sv, "user"sv, "secret"sv});
    case TemplatePlace::reportSuffix:
        return name == "number";
    case TemplatePlace::header:
        if (name == "basic") {
            return true;
        }
        break;
    case TemplatePlace::path:
    case TemplatePlace::body:
        break;
    }
    return among(std::array{"number"sv, "text"sv, "russian"sv, "flash"sv, "user"sv, "secret"sv,
                            "reporturl"sv});
}

void expandTemplate(std::string_view text, TemplatePlace place, Escaping escaping,
                    const PlaceholderValues& values, std::string& out,
                    std::vector<ByteRange>& secretBytes) {
    // `done` is the end of the template text already dealt with. For "a{text}b" the brace is at 1:
    // "a" is copied, `done` becomes 1 + 4 + 2 = 7, and the last append writes "b".
    std::size_t done = 0;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        const auto name = wordAt(text, open);
        if (!name || !isPlaceholder(*name, place)) {
            // `done` stays put, so a brace that is no placeholder goes out with the next literal
            // run. The search resumes one byte on, which lets "{{text}}" give the value inside one
            // pair of braces.
            continue;
        }
        out.append(text.substr(done, open - done));
        const Placed value = placed(*name, values);
        const std::size_t begin = out.size();
        appendEscaped(*name, value.value, value.asWritten ? Escaping::none : escaping, out);
        // The offsets are taken after escaping and count from the start of `out`, including what
        // it held before, so they cover the secret in the form it was written. An empty secret
        // adds no range.
        if (value.secret && out.size() > begin) {
            secretBytes.push_back({begin, out.size()});
        }
        done = open + name->size() + 2;
        // Leaves `open` on the closing brace, so the loop's step searches just past it. Only the
        // template is scanned, so a "{secret}" inside a message's text is never expanded.
        open = done - 1;
    }
    out.append(text.substr(done));
}

std::string escapedValue(std::string_view name, std::string_view value, Escaping escaping) {
    std::string out;
    appendEscaped(name, value, escaping, out);
    return out;
}

bool usesPlaceholder(std::string_view text, std::string_view name) noexcept {
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        if (wordAt(text, open) == name) {
            return true;
        }
    }
    return false;
}

// The results are views into `text`, which must outlive them. "{basic}" is reported for a path or
// body but not for a header.
std::vector<std::string_view> strangePlaceholders(std::string_view text, TemplatePlace place) {
    std::vector<std::string_view> strange;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        if (const auto name = wordAt(text, open); name && !isPlaceholder(*name, place)) {
            strange.push_back(text.substr(open, name->size() + 2));
        }
    }
    return strange;
}

bool isHeaderLine(std::string_view line) noexcept {
    constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    const bool tokenName =
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   kTokenMarks.find(c) != std::string_view::npos;
        });
    // The whole line is tested, value included, because a CR or LF in it would end the header and
    // begin another. A space before the colon already fails as no token character.
    return tokenName && std::ranges::none_of(line, isControlByte);
}

std::string base64(std::string_view bytes) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Missing bytes count as zero, so a group always has 24 bits and the shifts below need
            // no special case.
            const auto byte = k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // A group of `count` bytes yields count + 1 characters, then padding: the single byte
            // "M" (0x4D) makes 0x4D0000, whose first two sextets are 19 and 16, giving "TQ==".
            out.push_back(k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
        }
    }
    return out;
}

} // namespace telvoro
