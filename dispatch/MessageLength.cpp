#include "dispatch/MessageLength.h"

#include "base/TextBytes.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace telvoro {
namespace {

// GSM 03.38's default alphabet in its own order, as Unicode's mapping of it reads; 1B is the
// escape into the extension table and stands for no character.
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    u'@', u'£', u'$',  u'¥', u'è', u'é',  u'ù', u'ì',  // 00
    u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',  // 08
    u'Δ', u'_', u'Φ',  u'Γ', u'Λ', u'Ω',  u'Π', u'Ψ',  // 10
    u'Σ', u'Θ', u'Ξ',  0,    u'Æ', u'æ',  u'ß', u'É',  // 18
    u' ', u'!', u'"',  u'#', u'¤', u'%',  u'&', u'\'', // 20
    u'(', u')', u'*',  u'+', u',', u'-',  u'.', u'/',  // 28
    u'0', u'1', u'2',  u'3', u'4', u'5',  u'6', u'7',  // 30
    u'8', u'9', u':',  u';', u'<', u'=',  u'>', u'?',  // 38
    u'¡', u'A', u'B',  u'C', u'D', u'E',  u'F', u'G',  // 40
    u'H', u'I', u'J',  u'K', u'L', u'M',  u'N', u'O',  // 48
    u'P', u'Q', u'R',  u'S', u'T', u'U',  u'V', u'W',  // 50
    u'X', u'Y', u'Z',  u'Ä', u'Ö', u'Ñ',  u'Ü', u'§',  // 58
    u'¿', u'a', u'b',  u'c', u'd', u'e',  u'f', u'g',  // 60
    u'h', u'i', u'j',  u'k', u'l', u'm',  u'n', u'o',  // 68
    u'p', u'q', u'r',  u's', u't', u'u',  u'v', u'w',  // 70
    u'x', u'y', u'z',  u'ä', u'ö', u'ñ',  u'ü', u'à',  // 78
};

// The extension table's characters: each goes as the escape and its own septet.
constexpr std::array<char16_t, 10> kExtensionTable = {u'\f', u'^', u'{', u'}', u'\\',
                                                      u'[',  u'~', u']', u'|', u'€'};

// What each Windows-1251 byte costs: its septets in GSM-7 (0 when the alphabet has no place
// for it) and its bytes in UTF-8.
struct ByteCosts {
    std::array<std::uint8_t, 256> septets{};
    std::array<std::uint8_t, 256> utf8Bytes{};
};

const ByteCosts& byteCosts() noexcept {
    static const ByteCosts costs = [] {
        ByteCosts made;
        const auto in = [](const auto& table, char32_t character) {
            return std::ranges::find(table, character) != table.end();
        };
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const char32_t character = windows1251Character(static_cast<unsigned char>(byte));
            made.septets[byte] = character != 0 && in(kDefaultAlphabet, character) ? 1
                                 : in(kExtensionTable, character)                  ? 2
                                                                                   : 0;
            made.utf8Bytes[byte] = character < 0x80 ? 1 : character < 0x800 ? 2 : 3;
        }
        return made;
    }();
    return costs;
}

[[nodiscard]] std::size_t index(char c) noexcept {
    return static_cast<unsigned char>(c);
}

// Fills the parts of `coding` in order with the characters of `text`, each `width(c)` units
// wide; one that does not fit in what is left of a part starts the next.
template <typename Width>
MessageLength pack(std::string_view text, SmsCoding coding, Width width) noexcept {
    const SmsSizes sizes = smsSizes(coding);
    MessageLength length{.coding = coding};
    std::size_t inLastPart = 0;
    for (const char c : text) {
        const std::size_t units = width(c);
        length.units += units;
        if (inLastPart + units > sizes.part) {
            ++length.parts;
            inLastPart = 0;
        }
        inLastPart += units;
    }
    if (length.units <= sizes.single) {
        length.parts = 1;
        length.left = sizes.single - length.units;
    } else {
        length.left = sizes.part - inLastPart;
    }
    return length;
}

// pack() where every character is one unit wide, as UCS-2's and a code page's 8 bits are:
// the parts follow from the count alone, so a long text costs nothing more than a short one.
MessageLength packEvenly(std::size_t characters, SmsCoding coding) noexcept {
    const SmsSizes sizes = smsSizes(coding);
    MessageLength length{.coding = coding, .units = characters};
    if (characters <= sizes.single) {
        length.parts = 1;
        length.left = sizes.single - characters;
    } else {
        length.parts = (characters + sizes.part - 1) / sizes.part;
        length.left = length.parts * sizes.part - characters;
    }
    return length;
}

} // namespace

std::string_view codingName(SmsCoding coding) noexcept {
    switch (coding) {
    case SmsCoding::gsm7:
        return "GSM-7";
    case SmsCoding::ucs2:
        return "UCS-2";
    case SmsCoding::eightBit:
        break;
    }
    return "8-bit";
}

std::optional<CodingRule> codingRuleNamed(std::string_view value) noexcept {
    // an empty value is the default, as an empty switch is off
    if (value.empty() || equalsIgnoringAsciiCase(value, "auto")) {
        return CodingRule::automatic;
    }
    if (equalsIgnoringAsciiCase(value, "gsm7")) {
        return CodingRule::gsm7;
    }
    if (equalsIgnoringAsciiCase(value, "ucs2")) {
        return CodingRule::ucs2;
    }
    if (equalsIgnoringAsciiCase(value, "8bit")) {
        return CodingRule::eightBit;
    }
    return std::nullopt;
}

MessageLength measureMessage(std::string_view windows1251, CodingRule rule,
                             ByteWidths widths) noexcept {
    const ByteCosts& costs = byteCosts();
    // one pass tells whether the alphabet holds every character, and whether each takes one
    // septet, as most texts' do: then the parts follow from the count alone. It ends at the
    // first character that the alphabet lacks, which settles both.
    unsigned septetCounts = 0; // bit N set: a character takes N septets
    if (rule == CodingRule::automatic || rule == CodingRule::gsm7) {
        for (const char c : windows1251) {
            const std::uint8_t septets = costs.septets[index(c)];
            septetCounts |= 1U << septets;
            if (septets == 0) {
                break;
            }
        }
    }
    const bool alphabet = (septetCounts & 1U) == 0;
    const bool septetEach = (septetCounts & ~2U) == 0;
    if (rule == CodingRule::automatic) {
        rule = alphabet ? CodingRule::gsm7 : CodingRule::ucs2;
    }
    if (rule == CodingRule::gsm7 && septetEach) {
        return packEvenly(windows1251.size(), SmsCoding::gsm7);
    }
    switch (rule) {
    case CodingRule::automatic:
    case CodingRule::gsm7:
        break;
    case CodingRule::ucs2:
        return packEvenly(windows1251.size(), SmsCoding::ucs2);
    case CodingRule::eightBit:
        if (widths == ByteWidths::utf8) {
            return pack(windows1251, SmsCoding::eightBit,
                        [&](char c) { return costs.utf8Bytes[index(c)]; });
        }
        return packEvenly(windows1251.size(), SmsCoding::eightBit);
    }
    // the gateway sends what the alphabet lacks as "?", one septet
    std::size_t replaced = 0;
    MessageLength length = pack(windows1251, SmsCoding::gsm7, [&](char c) {
        const std::uint8_t septets = costs.septets[index(c)];
        replaced += septets == 0 ? 1 : 0;
        return septets == 0 ? std::uint8_t{1} : septets;
    });
    length.replaced = replaced;
    return length;
}

MessageLength measureMessage(std::string_view windows1251, const Gateway& gate) {
    const CodingRule rule = codingRuleNamed(gate.coding.view()).value_or(CodingRule::automatic);
    if (rule != CodingRule::eightBit) {
        return measureMessage(windows1251, rule);
    }
    // the bytes that composition makes: one each through a code page, UTF-8's own through UTF-8
    const std::string_view encoding = gate.encoding.view();
    if (codePageNamed(encoding)) {
        return measureMessage(windows1251, rule, ByteWidths::oneEach);
    }
    if (namesUtf8(encoding)) {
        return measureMessage(windows1251, rule, ByteWidths::utf8);
    }
    throw std::runtime_error("Found error in codepage settings");
}

const Gateway* firstGateNamed(const GatewayTable& gateways, std::string_view gateText) noexcept {
    const auto records = gateways.inUse();
    const auto named =
        std::ranges::find_if(records, [&](const Gateway& gate) { return gate.name == gateText; });
    return named == records.end() ? nullptr : &*named;
}

std::string tooManyPartsMessage(const Gateway& gate, std::size_t parts) {
    return "The message needs " + std::to_string(parts) + " SMS; gate " +
           fromWindows1251(gate.name.view()) + " takes at most " + std::to_string(gate.maxparts);
}

std::optional<std::string> maxPartsRefusal(const GatewayTable& gateways, std::string_view gateText,
                                           std::string_view windows1251) {
    for (const Gateway& gate : gateways.inUse()) {
        if (gate.name != gateText || gate.maxparts <= 0) {
            continue;
        }
        const std::size_t parts = measureMessage(windows1251, gate).parts;
        if (parts > static_cast<std::size_t>(gate.maxparts)) {
            return tooManyPartsMessage(gate, parts);
        }
    }
    return std::nullopt;
}

void requireWithinMaxParts(const GatewayTable& gateways, std::string_view gateText,
                           std::string_view windows1251) {
    if (auto refusal = maxPartsRefusal(gateways, gateText, windows1251)) {
        throw std::runtime_error(std::move(*refusal));
    }
}

} // namespace telvoro
