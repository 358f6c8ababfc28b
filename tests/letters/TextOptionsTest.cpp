// Texts against their Latin form and their plain punctuation. How many SMS the Latin form of
// random Cyrillic takes is checked against split-sms in tests/dispatch.
#include "letters/TextOptions.h"

#include "letters/LatinLetters.h"
#include "letters/PlainPunctuation.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

TEST(LatinLetters, WritesCyrillicByTheTableOfPassports) {
    const struct {
        const char* text;
        const char* latin;
    } cases[] = {
        {"Привет, мир!", "Privet, mir!"},
        {"съешь же ещё этих мягких булок", "sieesh zhe eshche etikh miagkikh bulok"},
        {"Хочу чай в Цирке у Эхо", "Khochu chai v Tsirke u Ekho"},
        {"йогурт, ёлка, объявление", "iogurt, elka, obieiavlenie"},
        {"день ДЕНЬ", "den DEN"}, // the soft sign is dropped, a capital too
        // a capital of several letters: the first alone, unless the whole word is capitals
        {"Жуков ЖУКОВ", "Zhukov ZHUKOV"},
        {"Щукин ЩИ", "Shchukin SHCHI"},
        {"Юлия ЮЛИЯ", "Iuliia IULIIA"},
        {"Ж", "Zh"},             // a word of one capital is no word of capitals
        {"Ж-Д ЖД", "Zh-D ZHD"},  // a dash ends a word
        {"Ш1 ШШ1", "Sh1 SHSH1"}, // so does a digit
        {"ЦЕНА: 5 ШТ.", "TSENA: 5 SHT."},
        {"SMSЖ SmsЖ", "SMSZH SmsZh"}, // Latin capitals count in a word
        {"МоЖно", "MoZhno"},
        // an invisible mark inside a word stays and does not end it
        {"ЖУ\u00ADК Ж\u200BУ Ж\u00AD", "ZHU\u00ADK ZH\u200BU Zh\u00AD"},
        // the other languages of Windows-1251
        {"Їжак Ґанок Євген Іван", "Izhak Ganok Ievgen Ivan"},
        {"Љубав Њива Ђак Ћуприја Џеп Ѕвезда Јован Ќерка Ѓорѓи Ўладзімір",
         "Ljubav Njiva Dak Cuprija Dzep Dzvezda Jovan Kerka Gorgi Uladzimir"},
        {"ЉУБАВ", "LJUBAV"},
        // everything else stays
        {"Hello, world 42", "Hello, world 42"},
        {"Ж\xF0\x9F\x98\x80", "Zh\xF0\x9F\x98\x80"},
        {"«ёж»", "«ezh»"},
        {"\xD0", "\xEF\xBF\xBD"}, // a malformed byte, as the converter reads it
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(latinLetters(c.text), c.latin);
    }
}

TEST(PlainPunctuation, WritesAWordProcessorsMarksPlainly) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"“Да” — сказал он…", "\"Да\" - сказал он..."},
        {"«ёлка» „низ“", "\"ёлка\" \"низ\""},
        {"‘a’ 1–2", "'a' 1-2"},
        {"100\u00A0₽", "100 ₽"},                  // the no-break space
        {"со\u00ADфт", "софт"},                       // the soft hyphen
        {"a\u200Bb\u200C\u200D\u2060\uFEFFc", "abc"}, // the zero-width characters
        // what GSM-7 has, and what the table leaves alone
        {"- \" ' ...", "- \" ' ..."},
        {"‚a‹b›", "‚a‹b›"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plainPunctuation(c.text), c.plain);
    }
}

TEST(TextOptions, ChangeNothingUnlessAsked) {
    const std::string text = "«Жук» — да\xD0";
    EXPECT_EQ(withTextOptions(text, {}), text); // byte for byte, a malformed byte and all
    EXPECT_EQ(withTextOptions(text, {.latin = true}), "«Zhuk» — da\xEF\xBF\xBD");
    EXPECT_EQ(withTextOptions(text, {.plain = true}), "\"Жук\" - да\xEF\xBF\xBD");
    EXPECT_EQ(withTextOptions(text, {.latin = true, .plain = true}), "\"Zhuk\" - da\xEF\xBF\xBD");
    // a soft hyphen inside a word of capitals: the same word whichever option reads it first
    EXPECT_EQ(withTextOptions("ЖУ\u00ADК", {.latin = true, .plain = true}), "ZHUK");
}

} // namespace
} // namespace telvoro
