/*
 * Checks how a recipient list is read, a line at a time with readRecipientLine() and as a stream
 * of bytes with RecipientListReader, and how recipientLine() writes a recipient back. A line has
 * three possible results: nothing for a blank or a comment, a usable recipient, or a recipient
 * whose `problem` says why it cannot be used. The tests of whole lists go through readWhole(),
 * which cuts the input into pieces of a chosen size.
 */
#include "batch/RecipientList.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace telvoro {
namespace {

struct Expected {
    std::string number;
    std::optional<std::string> name;
    // Empty for a usable line. The number and name are compared even when there is a problem.
    std::string problem;
};

TEST(RecipientList, ReadsANumberAndANameALineAndSkipsBlanksAndComments) {
    const struct {
        const char* name;
        std::string line;
        // nullopt: the line yields no recipient at all, which is not the same as one with a
        // problem.
        std::optional<Expected> expected;
    } cases[] = {
        {"a number", "89021234567", Expected{"89021234567", std::nullopt, ""}},
        {"blanks around it", " \t89021234567\t ", Expected{"89021234567", std::nullopt, ""}},
        {"blanks within it stay", "+7 902 123-45-67", Expected{"+7 902 123-45-67", {}, ""}},
        {"a name", "89021234567,Анна Петрова", Expected{"89021234567", "Анна Петрова", ""}},
        {"blanks around both", " 8902 , Анна ", Expected{"8902", "Анна", ""}},
        {"the name keeps later commas", "8902,Petrova, Anna",
         Expected{"8902", "Petrova, Anna", ""}},
        {"an empty name is none", "8902,  ", Expected{"8902", std::nullopt, ""}},
        {"Windows' line end", "8902,Anna\r", Expected{"8902", "Anna", ""}},
        {"an empty line", "", std::nullopt},
        {"blanks only", " \t ", std::nullopt},
        {"a CR alone", "\r", std::nullopt},
        {"a comment", "# club members", std::nullopt},
        {"an indented comment", "  #8902", std::nullopt},
        {"a number before a #", "8902#1", Expected{"8902#1", std::nullopt, ""}},
        {"no number", ",Anna", Expected{"", "Anna", "no number before its \",\""}},
        {"not UTF-8", "8902,\xC0\xED\xED\xE0",
         Expected{"8902", "\xC0\xED\xED\xE0", "not UTF-8 text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Any line number but 1 will do: it must come back unchanged, and the first line has a
        // rule of its own for the byte-order mark.
        const auto read = readRecipientLine(c.line, 7);
        // Ends the test on a mismatch, so that below, where `read` has a value, `c.expected` has
        // one too and may be dereferenced.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(read->number, c.expected->number);
            EXPECT_EQ(read->name, c.expected->name);
            EXPECT_EQ(read->problem, c.expected->problem);
            EXPECT_EQ(read->line, 7U);
        }
    }
}

// An editor of Windows starts a UTF-8 file with a byte-order mark; only the first line can
// hold one.
TEST(RecipientList, TheFirstLineLosesItsByteOrderMark) {
    // The literal is in two parts because a \x escape takes every hex digit that follows:
    // "\xBF8902" would be a single escape.
    EXPECT_EQ(readRecipientLine("\xEF\xBB\xBF"
                                "8902",
                                1)
                  ->number,
              "8902");
    // On a later line the same three bytes are kept as part of the number.
    EXPECT_EQ(readRecipientLine("\xEF\xBB\xBF"
                                "8902",
                                2)
                  ->number,
              "\xEF\xBB\xBF"
              "8902");
    // The mark has to go before the test for a comment, or the line would not start with "#".
    EXPECT_FALSE(readRecipientLine("\xEF\xBB\xBF# comment", 1));
}

TEST(RecipientList, ALineOfAListReadsBackAsItsRecipient) {
    // These lines have no blanks around their fields, which reading would trim, so they must come
    // back byte for byte. In the last one the split is at the first comma, and the second belongs
    // to the name.
    for (const char* line : {"8902", "8902,Анна", "+7 902,Petrova, Anna"}) {
        SCOPED_TRACE(line);
        const auto read = readRecipientLine(line, 1);
        ASSERT_TRUE(read);
        const std::string again = recipientLine(*read);
        EXPECT_EQ(again, std::string(line) + "\n");
    }
    Recipient spaced;
    spaced.number = "8902";
    spaced.name = "Anna";
    EXPECT_EQ(recipientLine(spaced), "8902,Anna\n");
}

// Reads `list` in pieces of `piece` bytes, which must not be 0 or the loop would not advance. The
// last piece may be shorter, since substr() stops at the end.
std::vector<Recipient> readWhole(std::string_view list, std::size_t piece) {
    RecipientListReader reader;
    std::vector<Recipient> out;
    for (std::size_t at = 0; at < list.size(); at += piece) {
        reader.feed(list.substr(at, piece), out);
    }
    // Without this call a last line that has no line end, such as "8903" below, would be missing.
    reader.finish(out);
    return out;
}

// However the bytes come, the same recipients with the numbers of their lines.
TEST(RecipientList, TheReaderGivesTheSameLinesInPiecesOfAnySize) {
    const std::string list = "\xEF\xBB\xBF# members\r\n8901,Anna\r\n\r\n  \n8902\n,Nobody\n8903";
    // Pieces of 1 and 2 bytes cut through the three-byte mark, and those of 1 byte also part each
    // CR from its LF.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, list.size()}) {
        SCOPED_TRACE(piece);
        const auto recipients = readWhole(list, piece);
        ASSERT_EQ(recipients.size(), 4U);
        EXPECT_EQ(recipients[0].number, "8901");
        EXPECT_EQ(recipients[0].name, "Anna");
        EXPECT_EQ(recipients[0].line, 2U);
        EXPECT_EQ(recipients[1].number, "8902");
        EXPECT_EQ(recipients[1].line, 5U);
        EXPECT_EQ(recipients[2].problem, "no number before its \",\"");
        EXPECT_EQ(recipients[2].line, 6U);
        EXPECT_EQ(recipients[3].number, "8903"); // the last line without its line end
        EXPECT_EQ(recipients[3].line, 7U);
    }
    EXPECT_TRUE(readWhole("", 1).empty());
    EXPECT_TRUE(readWhole("\n\n# only comments\n", 3).empty());
}

// A line that never ends (a file of zeros, a binary given by mistake) is not kept whole.
TEST(RecipientList, ALineLongerThanTheLimitIsOneProblemAndTheNextLineReadsOn) {
    const std::string longest(kMaxRecipientLine, '7');
    const std::string list = longest + "\n" + longest + "8\n8902\n" + std::string(10000, 'x');
    for (const std::size_t piece : {std::size_t{1000}, list.size()}) {
        SCOPED_TRACE(piece);
        const auto recipients = readWhole(list, piece);
        ASSERT_EQ(recipients.size(), 4U);
        EXPECT_EQ(recipients[0].number, longest);
        EXPECT_EQ(recipients[0].problem, "");
        // Nothing of an overlong line is handed on, not even its beginning as a number.
        EXPECT_EQ(recipients[1].number, "");
        EXPECT_EQ(recipients[1].problem, "longer than 4096 bytes");
        EXPECT_EQ(recipients[1].line, 2U);
        EXPECT_EQ(recipients[2].number, "8902");
        EXPECT_EQ(recipients[2].line, 3U);
        EXPECT_EQ(recipients[3].problem, "longer than 4096 bytes");
        EXPECT_EQ(recipients[3].line, 4U);
    }
}

} // namespace
} // namespace telvoro
