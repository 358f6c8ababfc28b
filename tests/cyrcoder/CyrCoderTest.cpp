/*
 * Drives one converter object through its settings, its held text and its conversions, and
 * compares the resulting bytes. SetText stores a text, Convert rewrites the stored bytes from the
 * Source page to the Target page, and GetText reads them back. The settings are plain fields read
 * at conversion time, so order matters: a changed page takes effect at the next Convert, or at the
 * next SetText when AutoConvert is on. The tests also pin down the states in which a conversion
 * raises an error, and what text is left afterwards.
 */
#include "cyrcoder/CyrCoder.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

using namespace std::string_literals;
using enum TCodePage;

// The tests for equal settings and for all pairs loop over this list, so a page left out of it is
// covered by neither.
constexpr TCodePage kPages[] = {CP1251, KOI8R, CP866, ISO8859};
constexpr const char* kSettingsError = "Found error in codepage settings";

// Sets the fields only. The converter comes back without a text, so each test decides when SetText
// runs, which matters once autoConvert is on.
TCyrCoder coder(TCodePage source, TCodePage target, bool autoConvert = false) {
    TCyrCoder made;
    made.Source = source;
    made.Target = target;
    made.AutoConvert = autoConvert;
    return made;
}

TEST(CyrCoder, NewConverterHoldsNoTextAndConvertsNothing) {
    TCyrCoder fresh;
    EXPECT_EQ(fresh.Source, CP1251);
    EXPECT_EQ(fresh.Target, KOI8R);
    EXPECT_FALSE(fresh.AutoConvert);
    EXPECT_EQ(fresh.GetText(), "");
    fresh.Convert();
    // Without a buffer even equal settings raise nothing.
    fresh.Target = CP1251;
    fresh.Convert();
    EXPECT_EQ(fresh.GetText(), "");
}

// SetText("") creates a buffer, so Convert gets as far as checking the settings and raises.
// GetText returns "" both here and for a new converter; only the error tells the two states apart.
TEST(CyrCoder, EmptyTextIsATextAndEqualSettingsRaise) {
    TCyrCoder empty = coder(CP1251, CP1251);
    empty.SetText("");
    EXPECT_EQ(empty.GetText(), "");
    EXPECT_THROW_MSG(empty.Convert(), kSettingsError);
}

TEST(CyrCoder, EqualOrUnknownSettingsRaiseAndLeaveTheTextAlone) {
    const std::string text = "\xC0\xE1\xA8 mixed"s;
    for (const TCodePage page : kPages) {
        TCyrCoder same = coder(page, page);
        same.SetText(text);
        EXPECT_THROW_MSG(same.Convert(), kSettingsError);
        EXPECT_EQ(same.GetText(), text);
    }
    // Source and Target differ here, so it is the value 4 itself that must be refused, with the
    // same message as equal pages.
    TCyrCoder unknown = coder(static_cast<TCodePage>(4), KOI8R);
    unknown.SetText(text);
    EXPECT_THROW_MSG(unknown.Convert(), kSettingsError);
    EXPECT_EQ(unknown.GetText(), text);
}

TEST(CyrCoder, EachConvertTranslatesOnceMore) {
    TCyrCoder twice = coder(CP1251, KOI8R);
    // C0 is А in Windows-1251 and becomes E1 in KOI8-R. The converter does not remember that its
    // text is already translated, so the second call reads E1 as б and writes C2.
    twice.SetText("\xC0");
    twice.Convert();
    EXPECT_EQ(twice.GetText(), "\xE1");
    twice.Convert(); // E1 read as Windows-1251 б
    EXPECT_EQ(twice.GetText(), "\xC2");
}

TEST(CyrCoder, AutoConvertTranslatesOnSetText) {
    TCyrCoder automatic = coder(CP1251, KOI8R, true);
    automatic.SetText("\xC0 ok");
    EXPECT_EQ(automatic.GetText(), "\xE1 ok");
    automatic.Convert();
    EXPECT_EQ(automatic.GetText(), "\xC2 ok");
}

TEST(CyrCoder, AutoConvertWithEqualSettingsRaisesButKeepsTheText) {
    TCyrCoder automatic = coder(KOI8R, KOI8R, true);
    // The text is stored before the conversion raises. A caller that catches the error finds the
    // new text, untranslated.
    EXPECT_THROW_MSG(automatic.SetText("\xC0\xC1"), kSettingsError);
    EXPECT_EQ(automatic.GetText(), "\xC0\xC1");
}

TEST(CyrCoder, TextStopsAtItsFirstZeroByte) {
    TCyrCoder cut = coder(CP1251, KOI8R);
    // The s suffix makes a string of all five bytes, zero included. Without it the literal would
    // already end at the zero and the test would prove nothing about SetText.
    cut.SetText("\xC0\xC1\0\xC2\xC3"s);
    EXPECT_EQ(cut.GetText(), "\xC0\xC1");
    cut.Convert();
    EXPECT_EQ(cut.GetText(), "\xE1\xE2");
    cut.SetText("\0\xC0"s);
    cut.Convert();
    EXPECT_EQ(cut.GetText(), "");
}

TEST(CyrCoder, SettingsChangeNothingUntilTheNextConvert) {
    TCyrCoder later = coder(CP1251, KOI8R);
    later.SetText("\xC0");
    later.Source = ISO8859;
    later.Target = CP1251;
    EXPECT_EQ(later.GetText(), "\xC0");
    later.Convert(); // C0 read as ISO-8859-5 Р
    EXPECT_EQ(later.GetText(), "\xD0");
}

TEST(CyrCoder, EveryPairKeepsAsciiAndTheLength) {
    std::string everyByte;
    // Zero is left out because a text ends at its first zero byte. The counter is an int so that
    // it can pass 0xFF and end the loop.
    for (int b = 1; b <= 0xFF; ++b) {
        everyByte += static_cast<char>(b);
    }
    // Byte b sits at index b - 1, so the first 0x7F characters are the bytes 01 to 7F.
    const std::string ascii = everyByte.substr(0, 0x7F);
    for (const TCodePage source : kPages) {
        for (const TCodePage target : kPages) {
            if (source == target) {
                continue;
            }
            SCOPED_TRACE(std::to_string(static_cast<int>(source)) + " to " +
                         std::to_string(static_cast<int>(target)));
            TCyrCoder pair = coder(source, target);
            pair.SetText(everyByte);
            pair.Convert();
            const std::string converted = pair.GetText();
            // One byte in must give one byte out, even for a character that the target page lacks.
            // What the high bytes turn into is not compared here.
            EXPECT_EQ(converted.size(), everyByte.size());
            EXPECT_EQ(converted.substr(0, 0x7F), ascii);
        }
    }
}

// What request composition does once per send: a new text, a new Target, one Convert.
TEST(CyrCoder, ReplacesItsTextOnEverySetText) {
    TCyrCoder reused = coder(CP1251, KOI8R);
    reused.SetText("\xC0\xC1\xC2\xC3\xC4\xC5");
    reused.Convert();
    // One byte replaces six, so anything left of the longer text would show up after the 9F.
    reused.SetText("\xDF");
    reused.Target = CP866;
    reused.Convert();
    EXPECT_EQ(reused.GetText(), "\x9F");
    reused.SetText("a longer text than before: \xC0");
    reused.Target = ISO8859;
    reused.Convert();
    EXPECT_EQ(reused.GetText(), "a longer text than before: \xB0");
}

// What a name stands for: a code page, UTF-8, or nothing.
TEST(EncodingNames, KnowTheGateEncodingsInAnyLetterCase) {
    // Letter case is ignored, but nothing else is: "utf-8" is a name while "UTF_8" and "KOI8-R"
    // are not, and a trailing space is not trimmed.
    const struct {
        const char* name;
        std::optional<TCodePage> page;
        bool utf8;
    } cases[] = {
        {"CP1251", CP1251, false},      {"Win1251", CP1251, false},
        {"koi8r", KOI8R, false},        {"Cp866", CP866, false},
        {"ISO8859", ISO8859, false},    {"UTF8", std::nullopt, true},
        {"utf-8", std::nullopt, true},  {"KOI8-R", std::nullopt, false},
        {"", std::nullopt, false},      {"ISO8859 ", std::nullopt, false},
        {"UTF_8", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codePageNamed(c.name), c.page);
        EXPECT_EQ(namesUtf8(c.name), c.utf8);
    }
    // what check and the bash completion list: every name but another spelling of the one
    // before it
    EXPECT_EQ(offeredEncodingNames(", "), "CP1251, WIN1251, KOI8R, CP866, ISO8859, UTF8");
}

} // namespace
} // namespace telvoro
