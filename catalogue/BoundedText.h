#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace telvoro {

// A counted string of single-byte (Windows-1251) characters with a fixed maximum length,
// stored in place. A longer value keeps its first `Max` characters and loses the rest
// without notice: the catalogue's field widths rely on exactly that.
template <std::size_t Max>
class BoundedText {
    static_assert(Max >= 10 && Max <= 4096, "bounded texts hold between 10 and 4096 characters");
    using Length = std::conditional_t<(Max <= 255), std::uint8_t, std::uint16_t>;

public:
    static constexpr std::size_t capacity = Max;

    constexpr BoundedText() noexcept = default;
    constexpr explicit BoundedText(std::string_view value) noexcept { assign(value); }

    // Stores the first `Max` characters of `value`.
    constexpr void assign(std::string_view value) noexcept {
        m_length = static_cast<Length>(std::min(value.size(), Max));
        std::copy_n(value.data(), m_length, m_chars.data());
    }
    constexpr BoundedText& operator=(std::string_view value) noexcept {
        assign(value);
        return *this;
    }

    [[nodiscard]] constexpr std::string_view view() const noexcept {
        return {m_chars.data(), m_length};
    }
    [[nodiscard]] constexpr std::size_t size() const noexcept { return m_length; }
    [[nodiscard]] constexpr bool empty() const noexcept { return m_length == 0; }

    // Byte-for-byte: letter case counts.
    friend constexpr bool operator==(const BoundedText& text, std::string_view other) noexcept {
        return text.view() == other;
    }

private:
    Length m_length = 0;
    std::array<char, Max> m_chars{};
};

} // namespace telvoro
