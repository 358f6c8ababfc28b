// The rules that a gate's value keeps by itself, byte by byte: the boundaries of each, and the
// Windows-1251 letters, which are no control bytes and no small ASCII letters.

#include "catalogue/ValueRules.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {
namespace {

using Rule = std::optional<std::string> (*)(std::string_view);

TEST(ValueRules, EachRuleIsBrokenAtItsBoundaryAndNoFurther) {
    const std::string control = ", which breaks the request it goes into";
    const std::string separator =
        ", which the form takes for a separator: the gate never gets a field of this name";
    const std::string capitals =
        " is not in capitals: servers take a method as written, and refuse it in small letters";
    const struct {
        Rule rule;
        std::string_view value;
        std::optional<std::string> words;
    } cases[] = {
        {controlByteIn, "", std::nullopt},
        {controlByteIn, "text/plain; charset=windows-1251", std::nullopt},
        {controlByteIn, std::string_view("a\0b", 3),
         "holds the control byte " + std::string(1, '\0') + control},
        {controlByteIn, "a\tb", "holds the control byte \t" + control},
        {controlByteIn, "a\x1F", "holds the control byte \x1F" + control},
        {controlByteIn, "a\x7F", "holds the control byte \x7F" + control},
        // "Привет ъ" in Windows-1251, from 0x80 up: letters, not control bytes
        {controlByteIn, "\xCF\xF0\xE8\xE2\xE5\xF2 \xFA\x80\x98", std::nullopt},
        {formSeparatorIn, "phone_number", std::nullopt},
        {formSeparatorIn, "to&from", "holds \"&\"" + separator},
        // the first of the two
        {formSeparatorIn, "a=b&c", "holds \"=\"" + separator},
        {smallLetterIn, "POST", std::nullopt},
        {smallLetterIn, "M-SEARCH", std::nullopt},
        {smallLetterIn, "Post", "\"Post\"" + capitals},
        {smallLetterIn, "PUt", "\"PUt\"" + capitals},
        // Cyrillic small letters in Windows-1251 are no ASCII
        {smallLetterIn, "\xEF\xEE\xF1\xF2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        EXPECT_EQ(c.rule(c.value), c.words);
    }
}

TEST(ValueRules, OnlyPortZeroReachesNoServer) {
    EXPECT_EQ(portZero(0),
              "reads as 0, a port that no server listens on: every send through this gate fails");
    EXPECT_EQ(portZero(1), std::nullopt);
    EXPECT_EQ(portZero(65535), std::nullopt);
}

} // namespace
} // namespace telvoro
