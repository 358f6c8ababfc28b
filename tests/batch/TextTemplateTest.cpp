/*
 * Checks that a text with column names in braces is parsed against a list header and then expanded
 * with one row of cells. Each case builds a TextTemplate from a text and the shared header; a
 * wrong placeholder or brace is refused by the constructor, before a row is given. Texts and
 * results are Windows-1251 bytes, while column names and cells are UTF-8, so the Cyrillic cases
 * cover the conversion too.
 */
#include "batch/TextTemplate.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace telvoro {
namespace {

// Cells pair with these names by position, and the refusal messages below quote the four names in
// this order.
ListHeader header() {
    ListHeader columns;
    columns.columns = {"number", "name", "amount", "город"};
    columns.nameColumn = 1;
    return columns;
}

TEST(TextTemplate, FillsEachColumnsCellAndWritesDoubledBraces) {
    const struct {
        const char* name;
        std::string text; // Windows-1251
        std::vector<std::string> cells;
        std::string expected;
    } cases[] = {
        {"two columns",
         "Dear {name}, you owe {amount} RUB",
         {"8901", "Anna", "10", ""},
         "Dear Anna, you owe 10 RUB"},
        {"an empty cell is nothing", "Dear {name}!", {"8901", "", "10", ""}, "Dear !"},
        {"a cell of fewer is nothing", "{amount}.", {"8901"}, "."},
        {"doubled braces",
         "{{name}} is {name}, {{}}",
         {"8901", "Anna", "", ""},
         "{name} is Anna, {}"},
        {"a Cyrillic column and cell, in Windows-1251",
         "\xE3\xEE\xF0\xEE\xE4: {\xE3\xEE\xF0\xEE\xE4}",
         {"8901", "", "", "Омск"},
         "\xE3\xEE\xF0\xEE\xE4: \xCE\xEC\xF1\xEA"},
        {"a cell's line break goes out as CR LF",
         "{name}",
         {"8901", "a\nb\r\nc", "", ""},
         "a\r\nb\r\nc"},
        {"a text without placeholders", "Hi", {"8901"}, "Hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextTemplate(c.text, header()).expand(c.cells), c.expected);
    }
}

// --latin and --plain reach the cells too: a name from the list would otherwise turn the
// whole message into UCS-2
TEST(TextTemplate, MakesTheCellsAsTheTextOptionsAsk) {
    const std::vector<std::string> cells{"8901", "«Жанна»", "10", "ЩЁКИНО"};
    // Щ becomes SHCH and Ё becomes E, and the « » quotes become plain ones. Without the options
    // the same name keeps its quotes and letters as Windows-1251 bytes.
    EXPECT_EQ(
        TextTemplate("{name} {\xE3\xEE\xF0\xEE\xE4}", header(), {.latin = true, .plain = true})
            .expand(cells),
        "\"Zhanna\" SHCHEKINO");
    EXPECT_EQ(TextTemplate("{name}", header()).expand(cells), "\xAB\xC6\xE0\xED\xED\xE0\xBB");
}

// In "{name {amount}" the second brace opens before the first is closed, so the text is refused
// for the brace and not for an unknown column.
TEST(TextTemplate, APlaceholderThatNoColumnNamesIsRefused) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Dear {nmae}", "the text's {nmae} names no column of the list (number, name, amount, "
                        "город)"},
        {"{}", "the text's {} names no column of the list (number, name, amount, город)"},
        {"a { alone", "the text has a \"{\" that no \"}\" closes; \"{{\" writes a brace"},
        {"{name {amount}", "the text has a \"{\" that no \"}\" closes; \"{{\" writes a brace"},
        {"a } alone", "the text has a \"}\" that no \"{\" opens; \"}}\" writes a brace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THROW_MSG((void)TextTemplate(c.text, header()), c.message);
    }
}

} // namespace
} // namespace telvoro
