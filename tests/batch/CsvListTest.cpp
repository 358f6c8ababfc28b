// A list whose first line names its columns, read as CSV: which first lines are headers, what
// each line gives, the problems that fail a line alone, and the same recipients whatever
// pieces the bytes come in.
#include "batch/CsvList.h"

#include "batch/ListReader.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace telvoro {
namespace {

using Cells = std::vector<std::string>;

TEST(CsvList, AFirstLineIsAHeaderWhenACellNamesTheNumber) {
    const struct {
        const char* name;
        std::string line;
        std::optional<char> separator; // nullopt: no header
        Cells columns;
        std::size_t numberColumn;
        std::optional<std::size_t> nameColumn;
    } cases[] = {
        {"commas", "number,name,amount", ',', {"number", "name", "amount"}, 0, 1},
        {"semicolons, phone in capitals", "Name;PHONE;sum", ';', {"Name", "PHONE", "sum"}, 1, 0},
        {"tabs, tel", "tel\tcity", '\t', {"tel", "city"}, 0, std::nullopt},
        {"one column", "Number", ',', {"Number"}, 0, std::nullopt},
        {"blanks and quotes around names", " \"number\" , name ", ',', {"number", "name"}, 0, 1},
        {"a comma inside a semicolon's cells", "number;a,b", ';', {"number", "a,b"}, 0, {}},
        {"a number first: a list of old", "89021234567,Anna", std::nullopt, {}, 0, {}},
        {"no column names the number", "name,amount", std::nullopt, {}, 0, {}},
        {"numbers is not number", "numbers,name", std::nullopt, {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = readListHeader(c.line);
        ASSERT_EQ(header.has_value(), c.separator.has_value());
        if (header) {
            EXPECT_EQ(header->separator, *c.separator);
            EXPECT_EQ(header->columns, c.columns);
            EXPECT_EQ(header->numberColumn, c.numberColumn);
            EXPECT_EQ(header->nameColumn, c.nameColumn);
        }
    }
}

struct Expected {
    std::size_t line;
    std::string number;
    std::optional<std::string> name;
    Cells cells;
    std::string problem;
    bool emptyCell = false;
};

// Every recipient of `list` (a whole file, header first), its bytes fed `piece` at a time.
std::vector<Recipient> readList(const std::string& list, std::size_t piece) {
    ListReader reader;
    std::vector<Recipient> out;
    for (std::size_t at = 0; at < list.size(); at += piece) {
        reader.feed(std::string_view(list).substr(at, piece), out);
    }
    reader.finish(out);
    return out;
}

TEST(CsvList, EachLineGivesItsCellsOrFailsAlone) {
    const std::string longCell(1001, 'x');
    std::string thousandLetters;
    for (int i = 0; i < 1000; ++i) {
        thousandLetters += "я";
    }
    const struct {
        const char* name;
        std::string lines; // after the header "number,name,amount\n"
        std::vector<Expected> expected;
    } cases[] = {
        {"plain cells", "8901,Anna,10\n", {{2, "8901", "Anna", {"8901", "Anna", "10"}, ""}}},
        {"quotes hold the separator and doubled quotes",
         "8901,\"Petrova, Anna\",\"5 \"\"gold\"\"\"\n",
         {{2, "8901", "Petrova, Anna", {"8901", "Petrova, Anna", "5 \"gold\""}, ""}}},
        {"a line break inside quotes: the next line counts it",
         "8901,\"Anna\nPetrova\",1\n8902,Boris,2\n",
         {{2, "8901", "Anna\nPetrova", {"8901", "Anna\nPetrova", "1"}, ""},
          {4, "8902", "Boris", {"8902", "Boris", "2"}, ""}}},
        {"CR LF",
         "8901,Anna,1\r\n8902,Boris,2\r\n",
         {{2, "8901", "Anna", {"8901", "Anna", "1"}, ""},
          {3, "8902", "Boris", {"8902", "Boris", "2"}, ""}}},
        {"an empty cell", "8901,,1\n", {{2, "8901", std::nullopt, {"8901", "", "1"}, "", true}}},
        {"a missing column is empty",
         "8901,Anna\n",
         {{2, "8901", "Anna", {"8901", "Anna", ""}, "", true}}},
        {"no last line end", "8901,Anna,1", {{2, "8901", "Anna", {"8901", "Anna", "1"}, ""}}},
        {"blank lines are skipped",
         "\n  \n8901,Anna,1\n\n",
         {{4, "8901", "Anna", {"8901", "Anna", "1"}, ""}}},
        {"blanks around unquoted cells go, quoted ones stay",
         " 8901 , Anna ,\" 1 \"\n",
         {{2, "8901", "Anna", {"8901", "Anna", " 1 "}, ""}}},
        {"more cells than the header",
         "8901,Anna,1,extra\n8902,Boris,2\n",
         {{2, "8901", "Anna", {"8901", "Anna", "1"}, "4 cells, more than the header's 3"},
          {3, "8902", "Boris", {"8902", "Boris", "2"}, ""}}},
        {"a cell of 1,000 letters is taken, one more is not",
         "8901,Anna," + thousandLetters + "\n8902,Boris," + longCell + "\n",
         {{2, "8901", "Anna", {"8901", "Anna", thousandLetters}, ""},
          {3,
           "8902",
           "Boris",
           {"8902", "Boris", longCell},
           "its amount cell holds more than 1,000 characters"}}},
        {"an empty number cell",
         ",Anna,1\n",
         {{2, "", "Anna", {"", "Anna", "1"}, "its number cell is empty", true}}},
        {"a number without a digit",
         "Anna,8901,1\n",
         {{2, "Anna", "8901", {"Anna", "8901", "1"}, "its number holds no digit"}}},
        {"not UTF-8",
         "8901,\xC0\xED\xED\xE0,1\n",
         {{2, "8901", "\xC0\xED\xED\xE0", {"8901", "\xC0\xED\xED\xE0", "1"}, "not UTF-8 text"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = "number,name,amount\n" + c.lines;
        for (const std::size_t piece : {list.size(), std::size_t(1), std::size_t(7)}) {
            SCOPED_TRACE(piece);
            const auto got = readList(list, piece);
            ASSERT_EQ(got.size(), c.expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].line, c.expected[i].line);
                EXPECT_EQ(got[i].number, c.expected[i].number);
                EXPECT_EQ(got[i].name, c.expected[i].name);
                EXPECT_EQ(got[i].cells, c.expected[i].cells);
                EXPECT_EQ(got[i].problem, c.expected[i].problem);
                EXPECT_EQ(got[i].emptyCell, c.expected[i].emptyCell);
                ASSERT_NE(got[i].header, nullptr);
            }
        }
    }
}

// An editor of Windows writes a byte-order mark before the header, a spreadsheet semicolons.
TEST(CsvList, TheHeaderMayFollowAByteOrderMarkAndNameItsSeparator) {
    const auto got = readList("\xEF\xBB\xBFName;Phone\r\nAnna;8901\r\n\"Petrova; B\";8902\r\n", 5);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].number, "8901");
    EXPECT_EQ(got[1].name, "Petrova; B");
    EXPECT_EQ(got[1].header->separator, ';');
}

// A quote that never closes would take the rest of the list into one cell: the line fails
// once it passes 8 KiB a column, and reading starts again on the line after.
TEST(CsvList, AQuoteLeftOpenFailsItsLineAndReadingGoesOn) {
    std::string list = "number,name\n8901,\"Anna\n";
    for (int i = 0; i < 3000; ++i) {
        list += "more words of a cell that never ends\n";
    }
    const auto got = readList(list, 4096);
    ASSERT_GE(got.size(), 2U);
    EXPECT_EQ(got[0].line, 2U);
    EXPECT_EQ(got[0].problem, "longer than 24,576 bytes: a quote left open?");
    // the lines after it are read again, as lines of their own
    EXPECT_EQ(got[1].problem, "its number holds no digit");
}

// A list without a header reads as it always did, the first line a number of it.
TEST(CsvList, AListWithoutAHeaderIsReadANumberALine) {
    const auto got = readList("8901,Anna\nhello world\n8902\n", 3);
    ASSERT_EQ(got.size(), 3U);
    EXPECT_EQ(got[0].number, "8901");
    EXPECT_EQ(got[0].header, nullptr);
    EXPECT_EQ(got[1].problem, "its number holds no digit");
    EXPECT_EQ(got[2].line, 3U);
}

TEST(CsvList, ALineWrittenForFailedReadsBackAsTheSameCells) {
    const Cells cases[] = {
        {"8901", "Anna", "10"},
        {"8901", "Petrova, Anna", "say \"hi\""},
        {"8901", "two\nlines", ""},
        {"8901", " padded ", "x"},
    };
    for (const Cells& cells : cases) {
        SCOPED_TRACE(cells[1]);
        const std::string list = "number,name,note\n" + csvLine(cells, ',');
        const auto got = readList(list, list.size());
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0].cells, cells);
    }
    EXPECT_EQ(csvLine({"8901", "a;b"}, ';'), "8901;\"a;b\"\n");
    EXPECT_EQ(csvLine({"8901", "a,b"}, ';'), "8901;a,b\n");
}

} // namespace
} // namespace telvoro
