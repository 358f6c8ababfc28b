#include "cyrcoder/CyrCoder.h"

#include "base/TextBytes.h"
#include "cyrcoder/CodePageTables.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace telvoro {

namespace {

const EncodingName* encodingNamed(std::string_view name) noexcept {
    const auto* found = std::ranges::find_if(kEncodingNames, [&](const EncodingName& encoding) {
        return equalsIgnoringAsciiCase(name, encoding.name);
    });
    return found == kEncodingNames.end() ? nullptr : found;
}

} // namespace

std::string offeredEncodingNames(std::string_view separator) {
    std::string names;
    for (const EncodingName& encoding : kEncodingNames) {
        if (encoding.offered) {
            names.append(names.empty() ? "" : separator).append(encoding.name);
        }
    }
    return names;
}

std::optional<TCodePage> codePageNamed(std::string_view name) noexcept {
    const EncodingName* encoding = encodingNamed(name);
    return encoding == nullptr ? std::nullopt : encoding->page;
}

bool namesUtf8(std::string_view name) noexcept {
    const EncodingName* encoding = encodingNamed(name);
    return encoding != nullptr && !encoding->page;
}

void TCyrCoder::SetText(std::string_view text) {
    // The converter's buffer size is a signed 32-bit count; a text it cannot count is refused.
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("text too long for the converter");
    }
    // One buffer, resized and zero-filled; a failed allocation leaves the old one as it was.
    m_buffer.assign(text.size() + 1, 0);
    // The copy stops before the text's first zero byte; the rest of the buffer stays zero.
    const std::string_view stored = text.substr(0, text.find('\0'));
    std::copy(stored.begin(), stored.end(), m_buffer.begin());
    if (AutoConvert) {
        Convert();
    }
}

void TCyrCoder::Convert() {
    if (m_buffer.empty()) {
        return;
    }
    const std::uint8_t* const table = SelectTable();
    if (table == nullptr) {
        throw std::runtime_error("Found error in codepage settings");
    }
    // The whole buffer, its zero bytes included: every table keeps 0 as 0 and nothing else.
    for (std::uint8_t& byte : m_buffer) {
        byte = table[byte];
    }
}

std::string TCyrCoder::GetText() const {
    const auto end = std::find(m_buffer.begin(), m_buffer.end(), std::uint8_t{0});
    return std::string(m_buffer.begin(), end);
}

const std::uint8_t* TCyrCoder::SelectTable() const noexcept {
    return codepages::table(Source, Target);
}

} // namespace telvoro
