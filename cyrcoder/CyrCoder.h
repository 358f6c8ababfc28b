#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The four Cyrillic code pages; the ordinals fix the order of the translation tables.
enum class TCodePage : std::uint8_t { CP1251 = 0, KOI8R = 1, CP866 = 2, ISO8859 = 3 };

// A name that a gate's `encoding` (and telvoro-cli convert) may give, in any letter case, and
// what it stands for: a code page of the converter, or UTF-8 (nullopt), in which a gate of
// today takes the text, through the UTF-8 converter (cyrcoder/Windows1251.h) rather than a
// code page. A name that is not `offered` is another spelling of the one before it: taken,
// but left out where the names are listed for a user to choose from.
struct EncodingName {
    std::string_view name;
    std::optional<TCodePage> page;
    bool offered = true;
};

// Every name, a page's names one after the other; what check, --help and the bash completion
// list.
inline constexpr std::array<EncodingName, 7> kEncodingNames{{
    {"CP1251", TCodePage::CP1251},
    {"WIN1251", TCodePage::CP1251}, // the catalogue's default, spelt "Win1251" there
    {"KOI8R", TCodePage::KOI8R},
    {"CP866", TCodePage::CP866},
    {"ISO8859", TCodePage::ISO8859},
    {"UTF8", std::nullopt},
    {"UTF-8", std::nullopt, false},
}};

// The offered names of kEncodingNames in their order, each followed by `separator` but the
// last.
[[nodiscard]] std::string offeredEncodingNames(std::string_view separator);

// The code page a name of kEncodingNames stands for, in any letter case; nullopt for a name
// of UTF-8 and for any other.
[[nodiscard]] std::optional<TCodePage> codePageNamed(std::string_view name) noexcept;

// Whether `name` is one of kEncodingNames that stands for UTF-8, in any letter case.
[[nodiscard]] bool namesUtf8(std::string_view name) noexcept;

// Keeps one copy of a single-byte text and translates it in place, byte by byte, from
// `Source` to `Target` through one of the twelve translation tables.
class TCyrCoder {
public:
    // Source CP1251, Target KOI8R, AutoConvert off, no text.
    TCyrCoder() = default;

    // Stores a copy of `text` in a buffer of text length + 1 zero-filled bytes, copying up
    // to the text's first zero byte. With AutoConvert on, then runs Convert(); an error of
    // Convert() leaves SetText() with the text stored unconverted.
    // Raises std::length_error, keeping the old text, for a text of 2^31 - 1 bytes or more,
    // whose buffer size the converter cannot count; std::bad_alloc when the buffer cannot be
    // allocated.
    void SetText(std::string_view text);

    // Translates every byte of the buffer, the terminating zero included, from Source to
    // Target. Does nothing when no text was ever set. Raises std::runtime_error with the
    // message "Found error in codepage settings", leaving the text untouched, when no table
    // fits (Source equal to Target). Allocates nothing.
    void Convert();

    // The stored text up to its first zero byte; empty when no text was ever set.
    [[nodiscard]] std::string GetText() const;

private:
    std::vector<std::uint8_t> m_buffer; // the text and its zero byte; empty until SetText

public:
    // Settings: reading and writing them does nothing else (no check, no conversion).
    bool AutoConvert = false;
    TCodePage Source = TCodePage::CP1251;
    TCodePage Target = TCodePage::KOI8R;

private:
    // The table for (Source, Target), or nullptr when Source equals Target or either is no
    // member of TCodePage.
    [[nodiscard]] const std::uint8_t* SelectTable() const noexcept;
};

} // namespace telvoro
