/*
 * Pins how many units, parts and free units a text takes in each SMS coding, and how a gate's
 * limit on parts refuses a text that is too long. Most cases go through a gate built by gateOf, so
 * the coding and encoding are read from catalogue words as in a real send, and the whole result is
 * compared with a value built by length. The later tests check the byte widths, the names of
 * codings and rules, and the refusals drawn from a small gate table. Texts are Windows-1251
 * throughout, while the messages expected back are UTF-8.
 */
#include "dispatch/MessageLength.h"

#include "ExpectThrowMessage.h"
#include "cyrcoder/Windows1251.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace telvoro {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MessageLength. Inside the unnamed namespace below it would not be found, and a failed comparison
// would not print these words.
void PrintTo(const MessageLength& length, std::ostream* out) {
    *out << codingName(length.coding) << " units " << length.units << " parts " << length.parts
         << " left " << length.left << " replaced " << length.replaced;
}

namespace {

std::string repeated(std::size_t count, char c) {
    return std::string(count, c);
}

// Ж in Windows-1251: a letter that only UCS-2 carries, and one byte in every code page.
constexpr char kZhe = '\xC6';

Gateway gateOf(std::string_view coding, std::string_view encoding = "Win1251") {
    Gateway gate;
    gate.name = "Gate";
    gate.coding = coding;
    gate.encoding = encoding;
    return gate;
}

// The values fill MessageLength in the order of its fields. The free units are those of the last
// part: 161 septets in two parts of 153 leave 306 - 161 = 145.
MessageLength length(SmsCoding coding, std::size_t units, std::size_t parts, std::size_t left,
                     std::size_t replaced = 0) {
    return {coding, units, parts, left, replaced};
}

using enum SmsCoding;

// A lone SMS holds 160 septets, 70 UCS-2 units or 140 bytes; once a text is split, each part holds
// 153, 67 or 134, since the joining header takes room. A character is never split: 152 letters and
// "{" would need 154 septets, so the pair opens part two, which then holds 12 and has 141 left,
// not 142.
TEST(MessageLength, CountsEachBoundaryAsAHandsetReceivesIt) {
    const struct {
        const char* name;
        std::string text; // Windows-1251
        std::string_view coding;
        std::string_view encoding;
        MessageLength expected;
    } cases[] = {
        {"empty: one empty SMS", "", "auto", "Win1251", length(gsm7, 0, 1, 160)},
        {"160 septets", repeated(160, 'a'), "auto", "Win1251", length(gsm7, 160, 1, 0)},
        {"161 septets: two parts of 153", repeated(161, 'a'), "auto", "Win1251",
         length(gsm7, 161, 2, 145)},
        {"two full parts", repeated(306, 'a'), "auto", "Win1251", length(gsm7, 306, 2, 0)},
        {"one septet more", repeated(307, 'a'), "auto", "Win1251", length(gsm7, 307, 3, 152)},
        {"an extension character filling the 160th septet", repeated(158, 'a') + "~", "auto",
         "Win1251", length(gsm7, 160, 1, 0)},
        {"an extension character at a part's end goes whole into the next",
         repeated(152, 'a') + "{" + repeated(10, 'a'), "auto", "Win1251",
         length(gsm7, 164, 2, 141)},
        {"an extension character that fits the part's end",
         repeated(151, 'a') + "{" + "a" + repeated(10, 'a'), "auto", "Win1251",
         length(gsm7, 164, 2, 142)},
        {"the extension table, euro sign included, two septets each", "^{}\\[~]|\f\x88", "auto",
         "Win1251", length(gsm7, 20, 1, 140)},
        {"currency and section signs are in the alphabet", "\xA4\xA7", "auto", "Win1251",
         length(gsm7, 2, 1, 158)},
        {"CR LF: two septets", "a\r\nb", "auto", "Win1251", length(gsm7, 4, 1, 156)},
        {"a character Windows-1251 lacks is the ? it became", toWindows1251("a\u2713"), "auto",
         "Win1251", length(gsm7, 2, 1, 158)},
        {"a grave accent is not in the alphabet", "a`", "auto", "Win1251", length(ucs2, 2, 1, 68)},
        {"nor is a tab", "a\tb", "auto", "Win1251", length(ucs2, 3, 1, 67)},
        {"nor a no-break space",
         "a\xA0"
         "b",
         "auto", "Win1251", length(ucs2, 3, 1, 67)},
        {"70 letters", repeated(70, kZhe), "auto", "Win1251", length(ucs2, 70, 1, 0)},
        {"71 letters: two parts of 67", repeated(71, kZhe), "auto", "Win1251",
         length(ucs2, 71, 2, 63)},
        {"two full UCS-2 parts", repeated(134, kZhe), "auto", "Win1251", length(ucs2, 134, 2, 0)},
        {"one letter more", repeated(135, kZhe), "auto", "Win1251", length(ucs2, 135, 3, 66)},
        {"one letter makes it all UCS-2", kZhe + repeated(159, 'a'), "auto", "Win1251",
         length(ucs2, 160, 3, 41)},
        {"CR LF in UCS-2", kZhe + std::string("\r\n"), "auto", "Win1251", length(ucs2, 3, 1, 67)},
        {"fixed GSM-7: what it lacks goes as ?", "\xCF\xF0\xE8\xE2\xE5\xF2!", "gsm7", "Win1251",
         length(gsm7, 7, 1, 153, 6)},
        {"fixed GSM-7 over a part", repeated(161, kZhe), "GSM7", "Win1251",
         length(gsm7, 161, 2, 145, 161)},
        {"fixed UCS-2 for Latin letters", repeated(71, 'a'), "ucs2", "Win1251",
         length(ucs2, 71, 2, 63)},
        {"8-bit, 140 bytes of KOI8-R", repeated(140, kZhe), "8bit", "KOI8R",
         length(eightBit, 140, 1, 0)},
        {"8-bit, 141 bytes of KOI8-R: two parts of 134", repeated(141, kZhe), "8BIT", "koi8r",
         length(eightBit, 141, 2, 127)},
        {"8-bit through CP866", repeated(141, 'a'), "8bit", "CP866", length(eightBit, 141, 2, 127)},
        {"8-bit UTF-8: two bytes a letter", repeated(70, kZhe), "8bit", "UTF8",
         length(eightBit, 140, 1, 0)},
        {"8-bit UTF-8 over a part", repeated(71, kZhe), "8bit", "utf-8",
         length(eightBit, 142, 2, 126)},
        {"8-bit UTF-8: a three-byte euro sign at a part's end goes whole into the next",
         repeated(133, 'a') + "\x88" + repeated(10, 'a'), "8bit", "UTF8",
         length(eightBit, 146, 2, 121)},
        {"an empty coding is auto", repeated(71, kZhe), "", "Win1251", length(ucs2, 71, 2, 63)},
        {"a coding that names no rule counts as auto", "abc", "ucs-2", "Win1251",
         length(gsm7, 3, 1, 157)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(measureMessage(c.text, gateOf(c.coding, c.encoding)), c.expected);
        // This checks the table itself. It is no equality, because a character moved whole into
        // the next part leaves a unit unused: 164 + 141 = 305, while two parts hold 306.
        EXPECT_LE(c.expected.units + c.expected.left, c.expected.room());
    }
}

// The bytes that the count takes for 8-bit are the bytes that composition sends.
TEST(MessageLength, EightBitCountsTheBytesOfEachCharacterAsSent) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(measureMessage(text, CodingRule::eightBit, ByteWidths::utf8).units,
                  fromWindows1251(text).size());
        // With one byte to each character, as in the single-byte code pages, the count equals the
        // text's length whatever the character is.
        EXPECT_EQ(measureMessage(text, CodingRule::eightBit, ByteWidths::oneEach).units, 1U);
        EXPECT_EQ(measureMessage(text, CodingRule::ucs2).units, 1U);
    }
}

// The encoding matters to the 8-bit count alone, since it decides how many bytes a character
// takes. The same unusable name therefore raises under 8bit and passes unnoticed under ucs2.
TEST(MessageLength, EightBitThroughAnEncodingThatNoSendTakesRaisesAsTheSendWould) {
    EXPECT_THROW_MSG((void)measureMessage("abc", gateOf("8bit", "UTF16")),
                     "Found error in codepage settings");
    // the other codings never look at the encoding
    EXPECT_EQ(measureMessage("abc", gateOf("ucs2", "UTF16")).coding, ucs2);
}

TEST(MessageLength, NamesTheCodingsAndTheRulesInAnyLetterCase) {
    EXPECT_EQ(codingName(gsm7), "GSM-7");
    EXPECT_EQ(codingName(ucs2), "UCS-2");
    EXPECT_EQ(codingName(eightBit), "8-bit");
    EXPECT_EQ(codingRuleNamed("Auto"), CodingRule::automatic);
    EXPECT_EQ(codingRuleNamed(""), CodingRule::automatic);
    EXPECT_EQ(codingRuleNamed("Gsm7"), CodingRule::gsm7);
    EXPECT_EQ(codingRuleNamed("UCS2"), CodingRule::ucs2);
    EXPECT_EQ(codingRuleNamed("8Bit"), CodingRule::eightBit);
    // The display names with a hyphen are not rule names, and blanks are not trimmed. The lookup
    // reports them as nullopt; it is measureMessage that then falls back to automatic, as the
    // "ucs-2" case above shows.
    for (const char* other : {"gsm-7", "ucs-2", "8-bit", "unicode", " auto", "7bit"}) {
        EXPECT_EQ(codingRuleNamed(other), std::nullopt) << other;
    }
}

// Every gate of the name is held to its own limit before any of them is sent to.
TEST(MessageLength, ATextOverAGatesMaxpartsIsRefusedInItsWords) {
    auto gates = std::make_unique<GatewayTable>();
    // Appends a gate at the old count and raises the count. The name is set after the assignment
    // because gateOf calls its gate "Gate".
    const auto add = [&](std::string_view name, std::string_view coding, std::int32_t maxparts) {
        Gateway& gate = gates->records[static_cast<std::size_t>(gates->count++)];
        gate = gateOf(coding);
        gate.name = name;
        gate.maxparts = maxparts;
    };
    add("Open", "auto", 0);
    add("\xD8\xEB\xFE\xE7", "auto", 1); // Шлюз
    add("Pair", "auto", 3);
    add("Pair", "ucs2", 3);
    const std::string latin = repeated(400, 'a'); // 3 parts in GSM-7, 6 in UCS-2

    // A maxparts of 0 sets no limit. A name that no gate bears gives no refusal either: that error
    // belongs to the send.
    EXPECT_EQ(maxPartsRefusal(*gates, "Open", latin), std::nullopt);
    EXPECT_EQ(maxPartsRefusal(*gates, "Nowhere", latin), std::nullopt);
    EXPECT_EQ(maxPartsRefusal(*gates, "\xD8\xEB\xFE\xE7", repeated(160, 'a')), std::nullopt);
    EXPECT_EQ(maxPartsRefusal(*gates, "\xD8\xEB\xFE\xE7", repeated(161, 'a')),
              "The message needs 2 SMS; gate Шлюз takes at most 1");
    // Both gates allow 3 parts, and the first needs just 3 in GSM-7; the refusal comes from the
    // second, which needs 6 in UCS-2.
    EXPECT_THROW_MSG(requireWithinMaxParts(*gates, "Pair", latin),
                     "The message needs 6 SMS; gate Pair takes at most 3");
    // 201 is the most that three UCS-2 parts hold, 3 * 67, so both gates accept it.
    EXPECT_NO_THROW(requireWithinMaxParts(*gates, "Pair", repeated(201, 'a')));
    // Of two gates with one name the earlier record is returned, as a pointer into the table
    // itself. Letter case counts in gate names, unlike in the names of rules.
    EXPECT_EQ(firstGateNamed(*gates, "Pair"), &gates->records[2]);
    EXPECT_EQ(firstGateNamed(*gates, "pair"), nullptr);
}

} // namespace
} // namespace telvoro
