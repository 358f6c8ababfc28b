#pragma once

#include "catalogue/CatalogueRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How long a message is in SMS terms: the coding a handset gets it in, the units it takes,
// the parts it goes out as and what is left in the last one. Everything counts the text as
// the program sends it: Windows-1251 bytes, a character that Windows-1251 lacks already "?",
// line breaks the CR LF they go out as.
namespace telvoro {

// How a message's characters travel.
enum class SmsCoding : std::uint8_t {
    gsm7,     // septets of GSM 03.38's default alphabet; its extension table takes two each
    ucs2,     // one 16-bit unit a character
    eightBit, // the bytes of the text in the gate's `encoding`
};

// What a gate's `coding` asks for: `automatic` is GSM-7 when every character has a place in
// it, UCS-2 otherwise; the others fix the coding whatever the text holds.
enum class CodingRule : std::uint8_t { automatic, gsm7, ucs2, eightBit };

// How many bytes a character takes in 8-bit: one in each of the Cyrillic code pages, its
// UTF-8 length (1 to 3) in UTF-8.
enum class ByteWidths : std::uint8_t { oneEach, utf8 };

// What one SMS holds in a coding: a message that fits `single` goes alone; a longer one goes
// in parts of `part`, since each part gives room to the header that joins them again.
struct SmsSizes {
    std::size_t single;
    std::size_t part;
};

// 160 and 153 septets for GSM-7, 70 and 67 units for UCS-2, 140 and 134 bytes for 8-bit.
[[nodiscard]] constexpr SmsSizes smsSizes(SmsCoding coding) noexcept {
    switch (coding) {
    case SmsCoding::gsm7:
        return {160, 153};
    case SmsCoding::ucs2:
        return {70, 67};
    case SmsCoding::eightBit:
        break;
    }
    return {140, 134};
}

struct MessageLength {
    SmsCoding coding = SmsCoding::gsm7;
    std::size_t units = 0;    // septets, UCS-2 units or bytes of the whole text
    std::size_t parts = 1;    // an empty text is one empty SMS
    std::size_t left = 160;   // units still free in the last part
    std::size_t replaced = 0; // characters that a fixed GSM-7 sends as "?"

    // The units that the parts hold together: one SMS's, or each part's times the parts.
    [[nodiscard]] constexpr std::size_t room() const noexcept {
        const SmsSizes sizes = smsSizes(coding);
        return parts == 1 ? sizes.single : parts * sizes.part;
    }
    friend bool operator==(const MessageLength&, const MessageLength&) = default;
};

// "GSM-7", "UCS-2" or "8-bit".
[[nodiscard]] std::string_view codingName(SmsCoding coding) noexcept;

// The rule a gate's `coding` names, in any letter case: "auto" (or an empty value), "gsm7",
// "ucs2", "8bit"; nullopt for any other.
[[nodiscard]] std::optional<CodingRule> codingRuleNamed(std::string_view value) noexcept;

// The length of `windows1251` under `rule`; for 8-bit its characters are `widths` wide. Parts
// are filled in order, no character split between two, as a handset joins them again. Under
// a fixed GSM-7 a character outside the alphabet counts as the "?" that the gateway sends for
// it, and `replaced` counts those.
[[nodiscard]] MessageLength measureMessage(std::string_view windows1251,
                                           CodingRule rule = CodingRule::automatic,
                                           ByteWidths widths = ByteWidths::oneEach) noexcept;

// The length of `windows1251` as `gate` sends it: its `coding` (a value that names no rule
// counts as auto), and for 8bit the bytes of its `encoding`. Raises
// std::runtime_error("Found error in codepage settings") for 8bit with an `encoding` that
// composition refuses, as a send through the gate would.
[[nodiscard]] MessageLength measureMessage(std::string_view windows1251, const Gateway& gate);

// The first gate in use that `gateText` names, whole and letter case counting, as a send
// picks its gates; nullptr when none bears the name.
[[nodiscard]] const Gateway* firstGateNamed(const GatewayTable& gateways,
                                            std::string_view gateText) noexcept;

// "The message needs PARTS SMS; gate NAME takes at most MAXPARTS", NAME in UTF-8.
[[nodiscard]] std::string tooManyPartsMessage(const Gateway& gate, std::size_t parts);

// What a send of `windows1251` through the gates named `gateText` meets for its length:
// tooManyPartsMessage() for the first of them whose `maxparts` is above 0 and below the parts
// that the text needs through it; nullopt when no gate bears the name or none refuses. Raises
// what measureMessage() raises for a gate with a limit.
[[nodiscard]] std::optional<std::string> maxPartsRefusal(const GatewayTable& gateways,
                                                         std::string_view gateText,
                                                         std::string_view windows1251);

// Raises std::runtime_error with the refusal that maxPartsRefusal() finds, and what it raises.
void requireWithinMaxParts(const GatewayTable& gateways, std::string_view gateText,
                           std::string_view windows1251);

} // namespace telvoro
