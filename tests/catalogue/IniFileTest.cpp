/*
 * Pins down how INI text is read: integers, section and key names, values, encodings and limits.
 * Most tests pass bytes to IniFile::fromBytes, pick a section by name and look keys up in its
 * Keys; one goes through IniFile::open to cover files that cannot be read. Whatever encoding the
 * file has, names and values come out as Windows-1251, and the lookups are written in those bytes.
 * Name comparison is checked against a separate reference built on Unicode code points, so that
 * the reader's own rules do not vouch for themselves.
 */
#include "catalogue/IniFile.h"

#include "IconvReference.h"
#include "TempDirectory.h"
#include "cyrcoder/Windows1251.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace telvoro {
namespace {

using std::nullopt;
using std::optional;

struct IntegerCase {
    const char* text;
    // nullopt means that the text is refused as a whole; a valid start such as the 12 of "12 "
    // does not count.
    optional<std::int32_t> expected;
};

// Decimal and hexadecimal have different limits. Decimal must fit the signed 32-bit range, so
// 2147483648 is refused, while hexadecimal takes up to eight significant digits as a bit pattern,
// so $FFFFFFFF is -1. The prefixes $, x and 0x are equal: $1F90 is 4096 + 3840 + 144 = 8080.
TEST(ParseProfileInteger, FollowsTheReadersRules) {
    const IntegerCase cases[] = {
        {"", nullopt},
        {"   ", nullopt},
        {"0", 0},
        {"42", 42},
        {"  \t42", 42},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"000123", 123},
        {"2147483647", 2147483647},
        {"2147483648", nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", nullopt},
        {"99999999999999999999999", nullopt},
        {"0x1F90", 8080},
        {"0X1f90", 8080},
        {"$1F90", 8080},
        {"x1F90", 8080},
        {"X1F90", 8080},
        {"  $10", 16},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"$000000000001", 1},    // leading zeros are not significant
        {"$100000000", nullopt}, // nine significant digits
        {"$", nullopt},
        {"0x", nullopt},
        {"x", nullopt},
        {"-$10", nullopt}, // hexadecimal takes no sign
        {"+0x10", nullopt},
        {"+", nullopt},
        {"-", nullopt},
        {"12 ", nullopt}, // a trailing blank is another character
        {"1a", nullopt},
        {"$1G", nullopt},
        {"two", nullopt},
        {"eighty", nullopt},
        {"1.5", nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseProfileInteger(text), expected);
    }
}

struct ValueCase {
    const char* name;
    // A std::string and not a const char*, because some files hold zero bytes; those cases give
    // the length, which must be counted anew when the literal changes.
    std::string file;
    const char* section;
    const char* key;
    // nullopt stands for a missing key and "" for one that is there but empty; the two must not be
    // mixed up.
    optional<std::string> expected;
};

// The first line with a key's name settles the lookup, even if that line has no "=": after "k" the
// line "k=2" is not reached and k reads as missing. Blanks are taken off before quotes, so blanks
// inside a pair of quotes survive.
TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo) {
    const std::string longValue(3000, 'v');
    const ValueCase cases[] = {
        {"plain", "[s]\nk=v\n", "s", "k", "v"},
        {"blanks around key and value", "[s]\n \t k \t=  v w \t\n", "s", "k", "v w"},
        {"blanks around the header", "  [ s ]  \nk=v", "s", "k", "v"},
        {"vertical tab and form feed are blanks", "\v[s]\f\n\fk\v=\v v\f\n", "s", "k", "v"},
        {"blank lines are skipped", "[s]\n\n \t\n\r\nk=v\n", "s", "k", "v"},
        {"value holds '='", "[s]\nrussian=lang=ru\n", "s", "russian", "lang=ru"},
        {"key ends at the first '='", "[s]\na=b=c\n", "s", "a", "b=c"},
        {"double quotes", "[s]\nk=\" v \"\n", "s", "k", " v "},
        {"single quotes", "[s]\nk='v'\n", "s", "k", "v"},
        {"empty quotes", "[s]\nk=\"\"\n", "s", "k", ""},
        {"unequal quotes stay", "[s]\nk=\"v'\n", "s", "k", "\"v'"},
        {"a lone quote stays", "[s]\nk=\"\n", "s", "k", "\""},
        {"quotes inside stay", "[s]\nk=a\"b\"\n", "s", "k", "a\"b\""},
        {"present but empty", "[s]\nk=\n", "s", "k", ""},
        {"missing key", "[s]\nother=1\n", "s", "k", nullopt},
        {"missing section", "[s]\nk=v\n", "t", "k", nullopt},
        {"key without '=' reads as missing", "[s]\nk\n", "s", "k", nullopt},
        {"section names ignore case", "[GateOne]\nk=v\n", "GATEONE", "k", "v"},
        {"key names ignore case", "[s]\nHost=v\n", "s", "hOST", "v"},
        {"Cyrillic names ignore case", "[\xCC\xD2\xD1]\n\xEA\xEB\xFE\xF7=v\n", "\xEC\xF2\xF1",
         "\xCA\xCB\xDE\xD7", "v"},
        {"first of two equal keys wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"a first key without value still wins", "[s]\nk\nk=2\n", "s", "k", nullopt},
        {"lookups go to the first section of a name", "[s]\na=1\n[t]\n[S]\na=2\nb=3\n", "s", "a",
         "1"},
        {"keys of a later same-named section are unseen", "[s]\na=1\n[S]\nb=3\n", "s", "b",
         nullopt},
        {"keys before any section belong to none", "k=v\n[s]\n", "s", "k", nullopt},
        {"CR line ends", "[s]\ra=1\rk=v\r", "s", "k", "v"},
        {"CR LF line ends", "[s]\r\na=1\r\nk=v\r\n", "s", "k", "v"},
        {"no line end at the end", "[s]\nk=v", "s", "k", "v"},
        {"header runs to the last ']'", "[a]b]\nk=v\n", "a]b", "k", "v"},
        {"text after the last ']' is dropped", "[s] tail\nk=v\n", "s", "k", "v"},
        {"'[' without ']' is a key line", "[s]\n[k=v\n", "s", "[k", "v"},
        {"values end at a zero byte", std::string("[s]\nk=ab\0cd\n", 12), "s", "k", "ab"},
        {"names end at a zero byte", std::string("[s]\nk\0x=v\n", 10), "s", "k", "v"},
        {"at most 2,047 characters", "[s]\nk=" + longValue + "\n", "s", "k",
         longValue.substr(0, 2047)},
        {"comment-like lines are keys of their own", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::fromBytes(c.file);
        // A section that the file lacks can still be asked for its keys; the lookup then gives
        // nullopt, as the "missing section" case expects.
        EXPECT_EQ(ini.section(c.section).keys().lookup(c.key), c.expected);
    }
}

// Case pairs lie at different distances in Windows-1251: А and а are 0x20 apart, Ё and ё only
// 0x10. Ignoring one bit would therefore miss letters, and would also take "1" (31) and "!" (21)
// for the same character.
TEST(SameProfileName, IgnoresTheCaseOfLettersOnly) {
    EXPECT_TRUE(sameProfileName("GateOne", "gATEoNE"));
    EXPECT_TRUE(sameProfileName("\xA8\xC0\xAF", "\xB8\xE0\xBF")); // ЁАЇ, ёаї
    EXPECT_FALSE(sameProfileName("Gate1", "Gate!"));
    EXPECT_FALSE(sameProfileName("[", "{")); // 5B and 7B differ by the case bit only
    EXPECT_FALSE(sameProfileName("Gate", "Gate "));
}

// Every place where two names can differ, and every length up to well past a machine word:
// a comparison or hash that looks at some bytes only sends a lookup to the wrong section.
TEST(IniFile, NamesDifferingInAnySingleByteAreDifferent) {
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(std::to_string(length) + " bytes, differing at " + std::to_string(at));
            std::string first(length, 'n');
            std::string second = first;
            second[at] = 'm';
            // Each section holds one key of its own name, so a wrong match shows in either place.
            // With length 3 and position 1 the names are nnn and nmn: nnn must give 1, nmn must
            // give 2, and nmn must not be found in the section nnn.
            const IniFile ini = IniFile::fromBytes("[" + first + "]\n" + first + "=1\n[" + second +
                                                   "]\n" + second + "=2\n");
            EXPECT_EQ(ini.section(first).keys().lookup(first), "1");
            EXPECT_EQ(ini.section(second).keys().lookup(second), "2");
            EXPECT_EQ(ini.section(first).keys().lookup(second), nullopt);
            EXPECT_FALSE(sameProfileName(first, second));
        }
    }
}

// The small letter of a character as Unicode has it, for the letters Windows-1251 holds: the
// Latin ones and the Cyrillic block's, where capitals lie 0x20 (basic) or 0x50 (with
// diacritics) below their small letters, and Ґ just below ґ.
char32_t smallLetter(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0x0410 && c <= 0x042F)) {
        return c + 0x20;
    }
    // Ё, 0x0401, becomes 0x0451, which is ё.
    if (c >= 0x0400 && c <= 0x040F) {
        return c + 0x50;
    }
    return c == 0x0490 ? 0x0491 : c;
}

// Compares characters and not bytes, so the expected answer does not depend on where Windows-1251
// places its letters.
bool sameLetter(unsigned char a, unsigned char b) {
    return smallLetter(testing::windows1251CodePoint(a)) ==
           smallLetter(testing::windows1251CodePoint(b));
}

// Bytes are one name exactly when Unicode takes their characters for one letter in two
// cases, whatever else the name holds and wherever the letter stands in it: the first section
// of the name gets every lookup, "[Ё]" then "[ё]" included.
TEST(IniFile, NamesIgnoreTheLetterCaseOfWindows1251AndNothingElse) {
    // Starts at 1 because a zero byte ends a name. All 255 × 255 pairs are compared, so a pair
    // wrongly taken for equal fails as well as one that is missed.
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) {
            EXPECT_EQ(sameProfileName(std::string(1, static_cast<char>(a)),
                                      std::string(1, static_cast<char>(b))),
                      sameLetter(static_cast<unsigned char>(a), static_cast<unsigned char>(b)))
                << a << " and " << b;
        }
    }
    // The letter stands at offset 0, 8 or 13, in names of 1, 17 or 27 bytes.
    for (const std::string& around :
         {std::string(), std::string("prefix__"), std::string(13, 'k')}) {
        for (int a = 1; a < 256; ++a) {
            for (int b = 1; b < 256; ++b) {
                // Equal bytes would prove nothing about case. The remaining pairs come in both
                // orders, so the capital is first in the file once and the small letter once.
                if (a == b ||
                    !sameLetter(static_cast<unsigned char>(a), static_cast<unsigned char>(b))) {
                    continue;
                }
                const std::string first = around + static_cast<char>(a) + around;
                const std::string second = around + static_cast<char>(b) + around;
                SCOPED_TRACE(::testing::PrintToString(first) + " then " +
                             ::testing::PrintToString(second));
                // Both headers must count as one name. Asking for the second spelling has to reach
                // the first section and give 1; a 3 would mean that the second header was taken
                // for a name of its own. The key written in the second spelling must likewise be
                // found by the first. The key "0" is no letter, so it cannot clash with the pair
                // under test.
                const IniFile ini = IniFile::fromBytes("[" + first + "]\n0=1\n" + second + "=2\n[" +
                                                       second + "]\n0=3\n");
                EXPECT_EQ(ini.section(second).keys().lookup("0"), "1");
                EXPECT_EQ(ini.section(first).keys().lookup(first), "2");
                EXPECT_EQ(ini.section(second).position(), 0u);
                EXPECT_TRUE(sameProfileName(first, second));
            }
        }
    }
}

// Only a missing key takes its default (the loader's fixtures show the defaults taken): a key
// with nothing after its "=" is there and empty; a key without "=" is missing.
TEST(IniFile, OnlyAKeyWithoutEqualsSignOrLineIsMissing) {
    const IniFile ini = IniFile::fromBytes("[g]\nmethod=\nport=eighty\nvalueless\n");
    const IniFile::Keys keys = ini.section("g").keys();
    EXPECT_EQ(keys.lookup("method"), "");
    // A lookup returns the text as it stands; that "eighty" is no number shows only in
    // parseProfileInteger, which refuses it.
    EXPECT_EQ(keys.lookup("port"), "eighty");
    EXPECT_EQ(keys.lookup("missing"), nullopt);
    EXPECT_EQ(keys.lookup("valueless"), nullopt);
    EXPECT_EQ(ini.section("nosuch").keys().lookup("method"), nullopt);
}

std::vector<std::string> sectionsOf(const std::string& file) {
    // The vector starts with an entry so that a readSections which appends, or leaves the vector
    // alone when there are no sections, fails the tests.
    std::vector<std::string> names{"left over"};
    IniFile::fromBytes(file).readSections(names);
    return names;
}

TEST(IniFile, ListsSectionsInFileOrderOncePerHeader) {
    // The list keeps B although lookups of that name go to the first section, b. Headers with an
    // empty or blank name are left out, and blanks around a name are taken off.
    EXPECT_EQ(sectionsOf("[b]\n[a]\nk=v\n[B]\n[]\n[  ]\n[ c d ]\n"),
              (std::vector<std::string>{"b", "a", "B", "c d"}));
    EXPECT_EQ(sectionsOf(""), std::vector<std::string>{});
    // The name ends at its zero byte, which leaves it empty, so it is not listed.
    EXPECT_EQ(sectionsOf(std::string("[\0x]\n[y]\n", 9)), std::vector<std::string>{"y"});
}

TEST(IniFile, SectionListEndsWhereItsBufferIsFull) {
    // 16,384 bytes hold each name and its zero byte, and one zero byte more: 1,000 names
    // of 15 characters take 16,000 bytes, and 383 are left for the last name and the end.
    std::string file;
    // Counting from 1000 keeps each number at four digits, so that every name has 11 + 4 = 15
    // characters; the sums above rest on that.
    for (int i = 0; i < 1000; ++i) {
        file.append("[").append(11, 'n').append(std::to_string(1000 + i)).append("]\n");
    }
    file.append("[").append(500, 'x').append("]\n[after]\n");
    const auto names = sectionsOf(file);
    ASSERT_EQ(names.size(), 1001u);
    EXPECT_EQ(names[999], std::string(11, 'n') + "1999");
    // Of the 383 bytes left, one goes to the name's zero byte, so 382 of its 500 characters remain
    // and "after" finds no room.
    EXPECT_EQ(names[1000], std::string(382, 'x'));
    // the headers themselves stay known, the cut one whole and the lost one too
    const IniFile ini = IniFile::fromBytes(file);
    ASSERT_EQ(ini.sectionCount(), 1002u);
    EXPECT_EQ(ini.header(1000).name, std::string(500, 'x'));
    EXPECT_EQ(ini.header(1001).name, "after");
}

TEST(IniFile, ReadsAUtf8FileWithByteOrderMarkAsWindows1251) {
    // "[Оператор]" and "name=Привет €✓" in UTF-8; ✓ has no Windows-1251 byte.
    const IniFile ini = IniFile::fromBytes(
        "\xEF\xBB\xBF[\xD0\x9E\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80]\n"
        "name=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC\xE2\x9C\x93\n");
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::utf8);
    std::vector<std::string> names;
    ini.readSections(names);
    EXPECT_EQ(names, std::vector<std::string>{"\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0"});
    // The file has the section with a capital О (CE) and the lookup uses a small one (EE), so case
    // is ignored after the conversion. The euro sign has a byte, 88; the check mark has none and
    // becomes "?".
    EXPECT_EQ(ini.section("\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0").keys().lookup("name"),
              "\xCF\xF0\xE8\xE2\xE5\xF2 \x88?");
}

TEST(IniFile, ReadsAUtf16LittleEndianFileAsWindows1251) {
    // "[Шлюз]", "k=п✓" and a lone surrogate, with the mark FF FE
    using namespace std::string_literals;
    // The s suffix is needed: as a plain C string the file would end at its first zero byte, right
    // after "[".
    const IniFile ini = IniFile::fromBytes("\xFF\xFE[\0\x28\x04\x3B\x04\x4E\x04\x37\x04]\0\r\0\n\0"
                                           "k\0=\0\x3F\x04\x13\x27\x00\xD8\r\0\n\0"s);
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::utf16le);
    // The check mark and the lone surrogate each become one "?", so a malformed unit does not stop
    // the reading.
    EXPECT_EQ(ini.section("\xF8\xEB\xFE\xE7").keys().lookup("k"), "\xEF??"); // шлюз
}

// What the profile functions cut on the way, as the file had it.
TEST(IniFile, SaysWhatItCut) {
    using namespace std::string_literals;
    const std::string longValue(5000001, 'v');
    const IniFile ini =
        IniFile::fromBytes("[s]\nlong=\"" + longValue + "\"\nzero=ab\0cd\nna\0me=v\n[t\0u]\n"s);
    const IniFile::Keys section = ini.section("s").keys();
    const auto long_ = section.find("long");
    // ASSERT leaves the test on failure, so the lines below do not dereference an empty result.
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->text, longValue.substr(0, 2047));
    // The length is that of the value without its quotes and before the cut to 2,047 characters.
    // It is how a caller can tell that text was lost, since cutAtZero speaks of zero bytes only.
    EXPECT_EQ(long_->length, 5000001u);
    EXPECT_FALSE(long_->cutAtZero);
    const auto zero = section.find("zero");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->text, "ab");
    EXPECT_TRUE(zero->cutAtZero);
    EXPECT_FALSE(zero->nameCutAtZero);
    // The key na\0me is found under the part before its zero byte. The name and the value have
    // separate flags, so a cut in one is not reported for the other.
    const auto name = section.find("na");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->nameCutAtZero);
    EXPECT_FALSE(name->cutAtZero);
    ASSERT_EQ(ini.sectionCount(), 2u);
    EXPECT_FALSE(ini.header(0).cutAtZero);
    EXPECT_EQ(ini.header(1).name, "t");
    EXPECT_TRUE(ini.header(1).cutAtZero);
}

TEST(IniFile, TakesAFileWithoutByteOrderMarkAsItsBytes) {
    // These two bytes are П in UTF-8, but without the mark they are not converted and stay two
    // characters.
    const IniFile ini = IniFile::fromBytes("[s]\nk=\xD0\x9F\n");
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::windows1251);
    EXPECT_EQ(ini.section("s").keys().lookup("k"), "\xD0\x9F");
}

TEST(IniFile, AMissingOrUnreadableFileHasNoSections) {
    testing::TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "adirectory.ini");
    // a FIFO that no one writes to would block a reader for ever
    ASSERT_EQ(::mkfifo((dir.path() / "afifo.ini").c_str(), 0600), 0);
    for (const auto& path :
         {dir.path() / "missing.ini", dir.path() / "adirectory.ini", dir.path() / "afifo.ini"}) {
        SCOPED_TRACE(path.string());
        std::vector<std::string> names{"left over"};
        // Opening such a path must neither throw nor wait; it gives an IniFile without sections,
        // and the list passed in is emptied.
        IniFile::open(path).readSections(names);
        EXPECT_TRUE(names.empty());
    }
    // A readable file in the same directory shows that the empty results above do not come from
    // open finding nothing at all.
    const auto file = dir.write("real.ini", "[s]\nk=v\n");
    EXPECT_EQ(IniFile::open(file).section("s").keys().lookup("k"), "v");
}

TEST(IniFile, ASectionAnswersLookupsInAnyOrder) {
    const IniFile ini = IniFile::fromBytes("[s]\na=1\nb=2\nA=9\nc=3\n[t]\nd=4\n");
    const IniFile::Section section = ini.section("S");
    ASSERT_TRUE(section.exists());
    const IniFile::Keys keys = section.keys();
    // One Keys object answers the whole sequence, with repeats and steps backwards, so an answer
    // must not depend on the lookup before it. The key d belongs to the next section and must not
    // be reached from this one, and B gives the value of b.
    const struct {
        const char* key;
        optional<std::string_view> expected;
    } lookups[] = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "1"},      {"d", nullopt},
                   {"c", "3"}, {"b", "2"}, {"B", "2"}, {"zz", nullopt}, {"a", "1"}};
    for (const auto& [key, expected] : lookups) {
        SCOPED_TRACE(key);
        EXPECT_EQ(keys.lookup(key), expected);
    }
    // The position counts headers in the file from 0.
    EXPECT_EQ(section.position(), 0u);
    EXPECT_EQ(ini.section("T").position(), 1u);
    EXPECT_FALSE(ini.section("u").exists());
    EXPECT_EQ(ini.section("u").keys().lookup("a"), nullopt);
}

TEST(IniFile, KeyNamesListFirstOccurrencesOfTheFirstSection) {
    const IniFile ini =
        IniFile::fromBytes("[s]\nprefix_01=1\nprefix_1=2\nPREFIX_1=3\nflag\n[S]\nlater=1\n");
    // Names are compared as text, not as numbers, so prefix_01 and prefix_1 are two keys, while
    // PREFIX_1 repeats the latter. A line without "=" is listed although its lookup reads as
    // missing.
    EXPECT_EQ(ini.section("s").keys().keyNames(),
              (std::vector<std::string_view>{"prefix_01", "prefix_1", "flag"}));
    EXPECT_TRUE(ini.section("nosuch").keys().keyNames().empty());
}

} // namespace
} // namespace telvoro
