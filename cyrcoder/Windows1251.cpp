#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace telvoro {
namespace {

// The code points of Windows-1251's upper half, 80 to BF; C0 to FF are U+0410 to U+044F.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

constexpr char32_t codePointOf(unsigned char byte) noexcept {
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= 0xC0) {
        return 0x0410 + (byte - 0xC0);
    }
    return kUpperHalf[byte - 0x80];
}

// (code point, byte) for the upper half, sorted by code point, for the way back.
constexpr auto kByCodePoint = [] {
    std::array<std::pair<char32_t, unsigned char>, 128> pairs{};
    for (std::size_t b = 0x80; b <= 0xFF; ++b) {
        pairs[b - 0x80] = {codePointOf(static_cast<unsigned char>(b)),
                           static_cast<unsigned char>(b)};
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}();

char fromCodePoint(char32_t codePoint) noexcept {
    if (codePoint < 0x80) {
        return static_cast<char>(codePoint);
    }
    const auto* hit = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(),
                                       std::pair<char32_t, unsigned char>{codePoint, 0});
    if (hit == kByCodePoint.end() || hit->first != codePoint || codePoint == 0xFFFD) {
        return '?';
    }
    return static_cast<char>(hit->second);
}

// One step through UTF-8: the code point of the sequence at `at` and where the next one
// starts, or, for a malformed subpart, nullopt and the end of that maximal subpart.
struct Utf8Step {
    std::optional<char32_t> codePoint;
    std::size_t next;
};

Utf8Step decodeAt(std::string_view utf8, std::size_t at) noexcept {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        return {lead, at + 1};
    }
    // the length of the sequence and the range its second byte must lie in, which rules out
    // overlong forms, the surrogates and code points above U+10FFFF
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {std::nullopt, at + 1}; // never a lead byte
    }
    char32_t codePoint = lead & (0x7F >> length);
    std::size_t next = at + 1;
    for (int k = 1; k < length; ++k, ++next) {
        if (next >= utf8.size()) {
            return {std::nullopt, next};
        }
        const auto byte = static_cast<unsigned char>(utf8[next]);
        if (byte < low || byte > high) {
            return {std::nullopt, next}; // the subpart ends before the byte that broke it
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {codePoint, next};
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Where the first byte from 0x80 up is: ASCII is the same bytes in both encodings, and the
// cells and numbers of a list of 100,000 lines are mostly ASCII.
std::size_t asciiPrefix(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
        ++at;
    }
    return at;
}

} // namespace

std::string toWindows1251(std::string_view utf8) {
    const std::size_t ascii = asciiPrefix(utf8);
    std::string out(utf8.substr(0, ascii));
    if (ascii == utf8.size()) {
        return out;
    }
    out.reserve(utf8.size());
    for (std::size_t at = ascii; at < utf8.size();) {
        const Utf8Step step = decodeAt(utf8, at);
        out.push_back(step.codePoint ? fromCodePoint(*step.codePoint) : '?');
        at = step.next;
    }
    return out;
}

std::string utf16LeToWindows1251(std::string_view utf16le) {
    const auto unitAt = [&](std::size_t at) -> char32_t {
        return static_cast<unsigned char>(utf16le[at]) |
               static_cast<char32_t>(static_cast<unsigned char>(utf16le[at + 1])) << 8;
    };
    const auto isHigh = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string out;
    out.reserve(utf16le.size() / 2 + 1);
    std::size_t at = 0;
    for (; at + 1 < utf16le.size(); at += 2) {
        const char32_t unit = unitAt(at);
        if (isHigh(unit) && at + 3 < utf16le.size() && isLow(unitAt(at + 2))) {
            out.push_back('?'); // beyond U+FFFF, where Windows-1251 has nothing
            at += 2;
        } else if (isHigh(unit) || isLow(unit)) {
            out.push_back('?');
        } else {
            out.push_back(fromCodePoint(unit));
        }
    }
    if (at < utf16le.size()) {
        out.push_back('?');
    }
    return out;
}

std::string fromWindows1251(std::string_view windows1251) {
    std::string out;
    out.reserve(windows1251.size() * 2);
    for (const char byte : windows1251) {
        appendUtf8(out, codePointOf(static_cast<unsigned char>(byte)));
    }
    return out;
}

std::u32string utf8Characters(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Step step = decodeAt(utf8, at);
        out.push_back(step.codePoint.value_or(0xFFFD));
        at = step.next;
    }
    return out;
}

std::string utf8Text(std::u32string_view characters) {
    std::string out;
    out.reserve(characters.size() * 2);
    for (const char32_t character : characters) {
        appendUtf8(out, character);
    }
    return out;
}

char32_t windows1251Character(unsigned char byte) noexcept {
    return codePointOf(byte);
}

bool isWellFormedUtf8(std::string_view text) noexcept {
    for (std::size_t at = asciiPrefix(text); at < text.size();) {
        const Utf8Step step = decodeAt(text, at);
        if (!step.codePoint) {
            return false;
        }
        at = step.next;
    }
    return true;
}

bool looksLikeUtf8(std::string_view text) noexcept {
    return std::ranges::any_of(text,
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
           isWellFormedUtf8(text);
}

} // namespace telvoro
