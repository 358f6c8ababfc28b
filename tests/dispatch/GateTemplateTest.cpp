/*
 * Checks how a gate's templates turn into the bytes of a request. expandTemplate replaces the
 * placeholders that are known in the given place, escapes the values for the target format and
 * records which bytes came from the secret. The other tests cover the helpers around it: finding
 * placeholders, reporting unknown ones, judging a header line once its values are in, and writing
 * base64. Most expansions share one constant set of values, so an expected string can be read
 * against that set.
 */
#include "dispatch/GateTemplate.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

// The values hold characters that the formats treat differently: a quote and a backslash for JSON,
// & and angle brackets for XML, a plus and a blank for form encoding. The initializers must keep
// the order in which the struct declares its members.
const PlaceholderValues kValues{
    .number = "+7 902",
    .text = "a\"b\\c",
    .russian = "lang=ru",
    .flash = "",
    .user = "al&ce",
    .secret = "s<3>",
    .basic = "YWxp",
    .id = "17",
    .reportUrl = "http://[::1]:8126/r/T?x",
};

// Output and ranges start empty here, so the positions a test sees count from the start of the
// expanded template.
std::string expanded(std::string_view text, TemplatePlace place, Escaping escaping,
                     std::vector<ByteRange>* secrets = nullptr) {
    std::string out;
    std::vector<ByteRange> ranges;
    expandTemplate(text, place, escaping, kValues, out, ranges);
    if (secrets != nullptr) {
        *secrets = ranges;
    }
    return out;
}

TEST(GateTemplate, ReplacesItsPlaceholdersAndLeavesEveryOtherBrace) {
    const struct {
        const char* name;
        const char* text;
        // The place decides which words are placeholders: {basic} is replaced in a header and
        // stays as text in a body. The escaping is a separate choice, and {russian} goes out
        // without it: its = would otherwise become %3D.
        TemplatePlace place;
        Escaping escaping;
        const char* expected;
    } cases[] = {
        {"json's own braces", R"({"to": "{number}", "n": {"x": 1}})", TemplatePlace::body,
         Escaping::json, R"({"to": "+7 902", "n": {"x": 1}})"},
        {"a brace before a placeholder", "{{number}}", TemplatePlace::body, Escaping::none,
         "{+7 902}"},
        {"unknown words and unclosed braces", "{phone} {Number} {text {", TemplatePlace::body,
         Escaping::none, "{phone} {Number} {text {"},
        {"basic is a header's alone", "{basic}", TemplatePlace::body, Escaping::none, "{basic}"},
        {"basic in a header", "Authorization: Basic {basic}", TemplatePlace::header, Escaping::none,
         "Authorization: Basic YWxp"},
        {"russian and flash as written, ticked or not", "{russian}&{flash}|{user}",
         TemplatePlace::path, Escaping::form, "lang=ru&|al%26ce"},
        {"form escaping", "{number}/{text}", TemplatePlace::path, Escaping::form,
         "%2B7+902/a%22b%5Cc"},
        {"json escaping", "{text}{user}", TemplatePlace::body, Escaping::json, R"(a\"b\\cal&ce)"},
        {"xml escaping", "<t a='{user}'>{secret}{text}</t>", TemplatePlace::body, Escaping::xml,
         "<t a='al&amp;ce'>s&lt;3&gt;a&quot;b\\c</t>"},
        {"nothing to replace", "", TemplatePlace::header, Escaping::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expanded(c.text, c.place, c.escaping), c.expected);
    }
}

TEST(GateTemplate, EscapesJsonAsRfc8259AndXmlAsItsCharactersAllow) {
    PlaceholderValues values;
    std::string every;
    // The loop starts at 1, so the zero byte is not covered.
    for (int byte = 1; byte < 0x20; ++byte) {
        every.push_back(static_cast<char>(byte));
    }
    // Of these only the quote and the backslash need escaping in JSON. The slash, 0x7F and the two
    // UTF-8 bytes of a Cyrillic letter must pass unchanged.
    every += "\"\\/\x7F\xD0\x9F";
    values.text = every;
    std::string json;
    std::vector<ByteRange> ignored;
    expandTemplate("{text}", TemplatePlace::body, Escaping::json, values, json, ignored);
    EXPECT_EQ(json,
              "\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
              "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017"
              "\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\\\"\\\\/\x7F\xD0\x9F");

    // Tab, CR and LF are the only characters below 0x20 that XML 1.0 allows, so they pass as they
    // are.
    values.text = "tab\tCR\rLF\n'\"&<>\x7F";
    std::string xml;
    expandTemplate("{text}", TemplatePlace::body, Escaping::xml, values, xml, ignored);
    EXPECT_EQ(xml, "tab\tCR\rLF\n&apos;&quot;&amp;&lt;&gt;\x7F");

    // Another control byte has no valid form in XML, not even as a character reference, so
    // expansion throws. The message names the placeholder and the byte, not the value, and the
    // composer's refusals put the gate's name before it.
    values.user = "bell\x07";
    std::string refused;
    EXPECT_THROW_MSG(expandTemplate("<u>{user}</u>", TemplatePlace::body, Escaping::xml, values,
                                    refused, ignored),
                     "{user} holds the byte 0x07, which XML cannot carry");
}

TEST(GateTemplate, MarksTheBytesThatCameFromTheSecret) {
    std::vector<ByteRange> secrets;
    EXPECT_EQ(
        expanded("k={secret}&u={user}&s={secret}", TemplatePlace::path, Escaping::form, &secrets),
        "k=s%3C3%3E&u=al%26ce&s=s%3C3%3E");
    // Ranges are measured after escaping: s<3> grows from 4 bytes to the 8 of s%3C3%3E, so the
    // first runs from 2 to 10. The 13 bytes of "&u=al%26ce&s=" put the second at 23 to 31.
    EXPECT_EQ(secrets, (std::vector<ByteRange>{{2, 10}, {23, 31}}));
    EXPECT_EQ(
        expanded("Authorization: Basic {basic}", TemplatePlace::header, Escaping::none, &secrets),
        "Authorization: Basic YWxp");
    // {basic} is marked like the secret itself, because base64 hides nothing: whoever reads it can
    // decode the password.
    EXPECT_EQ(secrets, (std::vector<ByteRange>{{21, 25}}));
}

TEST(GateTemplate, FindsPlaceholdersAndTheWordsThatAreNone) {
    // The name must be followed at once by its closing brace, so neither an unclosed word nor a
    // longer one that begins the same way counts.
    EXPECT_TRUE(usesPlaceholder("a{secret}", "secret"));
    EXPECT_FALSE(usesPlaceholder("{secret", "secret"));
    EXPECT_FALSE(usesPlaceholder("{secrets}", "secret"));
    // {basic} is reported because this is a body; the header below accepts it. {x y} and the outer
    // JSON braces hold more than a single word and are taken for plain text.
    EXPECT_EQ(strangePlaceholders(R"({"a": "{phone}", "b": {basic}, {text}, {x y}})",
                                  TemplatePlace::body),
              (std::vector<std::string_view>{"{phone}", "{basic}"}));
    EXPECT_TRUE(strangePlaceholders("X: {basic}", TemplatePlace::header).empty());
}

TEST(GateTemplate, TellsHeaderLines) {
    const struct {
        const char* line;
        // A name needs at least one character, all from the set that HTTP allows in a token, and
        // the colon must follow it directly. The blank after the colon is optional, while control
        // characters in the value, the tab included, refuse the line.
        bool header;
    } cases[] = {
        {"Authorization: Basic abc", true},
        {"X-Api-Key:abc", true},
        {"X!#$%&'*+-.^_`|~9:", true},
        {"No colon", false},
        {": no name", false},
        {"Two words: x", false},
        {"X(y): x", false},
        {"X: a\tb", false},
        {"X: a\r\nInjected: b", false},
        {"X: \x7F", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isHeaderLine(c.line), c.header);
    }
}

// RFC 4648's test vectors, and bytes beyond ASCII.
TEST(GateTemplate, WritesBase64) {
    // The lengths run through each remainder of three: one byte left over ends in ==, two end in
    // =, none needs padding. The last case has bytes above 0x7F, which would come out wrong if a
    // signed char were widened with its sign.
    const struct {
        const char* bytes;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(base64(c.bytes), c.encoded);
    }
}

} // namespace
} // namespace telvoro
