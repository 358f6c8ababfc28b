#include "batch/RunReport.h"

#include <gtest/gtest.h>

namespace telvoro {
namespace {

using namespace std::chrono_literals;

Recipient recipient(std::string number, std::optional<std::string> name = std::nullopt) {
    Recipient made;
    made.number = std::move(number);
    made.name = std::move(name);
    return made;
}

AttemptReport report(Outcome outcome, std::string message) {
    AttemptReport made;
    made.outcome = outcome;
    made.message = std::move(message);
    // Plain ASCII, so it reads the same in Windows-1251 and UTF-8; the test of the conversion puts
    // Cyrillic bytes here instead.
    made.gateName = "Northwind Web";
    return made;
}

TEST(RunReport, ANumbersLineSaysWhatBecameOfIt) {
    // Sent and not confirmed lines name the gate themselves; rejected and notDelivered both read
    // "failed" and give the message alone. In the last case the backslash is escaped as well, as
    // \x5C, so that a literal "\x1B" in a list cannot be mistaken for an escaped control byte.
    const struct {
        Recipient recipient;
        AttemptReport report;
        const char* line;
    } cases[] = {
        {recipient("89021234567"), report(Outcome::delivered, "HTTP/1.1 200 OK"),
         "89021234567: sent via Northwind Web: HTTP/1.1 200 OK"},
        {recipient("89021234567"), report(Outcome::notConfirmed, "no answer"),
         "89021234567: not confirmed via Northwind Web: no answer"},
        {recipient("89021234567"), report(Outcome::rejected, "Gate Northwind Web answered x"),
         "89021234567: failed: Gate Northwind Web answered x"},
        {recipient("89021234567"), report(Outcome::notDelivered, "Timed out after 30 s"),
         "89021234567: failed: Timed out after 30 s"},
        {recipient("8902", "Анна"), report(Outcome::delivered, "HTTP/1.1 200 OK"),
         "8902 (Анна): sent via Northwind Web: HTTP/1.1 200 OK"},
        // a list's control bytes cannot steer the terminal
        {recipient("8902\x1B[2J", "a\\b"), report(Outcome::delivered, "HTTP/1.1 200 OK"),
         "8902\\x1B[2J (a\\x5Cb): sent via Northwind Web: HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(numberLine(c.recipient, c.report), c.line);
    }
    // The gate's name is converted to UTF-8 for the line, whereas the recipient's name above is
    // UTF-8 already.
    AttemptReport cyrillic = report(Outcome::delivered, "HTTP/1.1 200 OK");
    cyrillic.gateName = "\xD8\xEB\xFE\xE7"; // Шлюз in Windows-1251
    EXPECT_EQ(numberLine(recipient("8902"), cyrillic), "8902: sent via Шлюз: HTTP/1.1 200 OK");
}

TEST(RunReport, OtherLinesOfARun) {
    Recipient listed = recipient("8902", "Anna");
    listed.line = 12;
    EXPECT_EQ(duplicateLine(listed), "8902 (Anna): duplicate, sent once");
    EXPECT_EQ(notStartedLine(listed), "8902 (Anna): not started");
    // problemLine() points to the line of the list, 12, instead of the number and name that the
    // other notices use.
    listed.problem = "not UTF-8 text";
    EXPECT_EQ(problemLine(listed), "line 12: failed: not UTF-8 text");
    const AttemptReport refused = report(Outcome::notDelivered, "Asynchronous socket error 111");
    // Here and in the retry notice the recipient's name is left out: "8902", not "8902 (Anna)".
    // The gate that failed comes from the report, the next one from the argument.
    EXPECT_EQ(failoverLine(listed, refused, "Northwind HTTP API"),
              "8902: Northwind Web: Asynchronous socket error 111, trying Northwind HTTP API");
    const AttemptReport busy =
        report(Outcome::rejected, "Gate Northwind Web answered \"HTTP/1.1 429 Too Many Requests\"");
    EXPECT_EQ(
        retryLine(listed, busy, 2s),
        "8902: Northwind Web: Gate Northwind Web answered \"HTTP/1.1 429 Too Many Requests\", "
        "trying again in 2 s");
}

TEST(RunReport, TheSummaryNamesOnlyWhatThereIs) {
    const struct {
        RunTally tally;
        const char* line;
    } cases[] = {
        {{295, 2, 3, 0, 0}, "300 numbers: 295 sent, 2 not confirmed, 3 failed"},
        {{300, 0, 0, 0, 0}, "300 numbers: 300 sent, 0 failed"},
        {{1, 0, 0, 0, 0}, "1 number: 1 sent, 0 failed"},
        {{400, 0, 3, 597, 0}, "1000 numbers: 400 sent, 3 failed, 597 not started"},
        {{2, 0, 0, 0, 1}, "3 numbers: 2 sent, 0 failed, 1 duplicate"},
        {{2, 1, 0, 1, 2},
         "6 numbers: 2 sent, 1 not confirmed, 0 failed, 1 not started, 2 duplicates"},
        {{}, "0 numbers: 0 sent, 0 failed"},
        // the numbers that a stop list or a resumed run leaves out count among the numbers
        {{1, 0, 0, 0, 1, 3}, "5 numbers: 1 sent, 0 failed, 1 duplicate, 3 on the stop list"},
        {{1, 0, 0, 0, 0, 0, {5, 0, 2, 0}}, "8 numbers: 1 sent, 0 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(summaryLine(c.tally), c.line);
    }
}

TEST(RunReport, AResumedRunSaysWhatItLeftAloneKindByKind) {
    RunTally tally;
    EXPECT_TRUE(resumedSummaryLines(tally).empty());
    tally.resumed = {3, 12, 1, 2};
    EXPECT_EQ(resumedSummaryLines(tally),
              (std::vector<std::string>{
                  "3 resumed as delivered: not resent", "12 resumed as not confirmed: not resent",
                  "1 resumed as started: not resent", "2 resumed as rejected: not resent"}));
    Recipient named;
    named.number = "8902";
    named.name = "Anna";
    named.line = 3;
    EXPECT_EQ(resumedLine(named, Resumed::started), "8902 (Anna): resumed as started: not resent");
    EXPECT_EQ(stopListedLine(named), "8902 (Anna): on the stop list, not sent");
    // a problem is the list's words, escaped as any other
    named.problem = "its \x1B[31m cell";
    EXPECT_EQ(problemLine(named), "line 3: failed: its \\x1B[31m cell");
}

TEST(RunReport, TheProgressLineHasABarOfTenWhenTheTotalIsKnown) {
    // Done is sent, not confirmed and failed together: 147 + 0 + 3 = 150 of 300 fills 5 of the 10
    // places. The bar rounds down, so 299 of 300 still shows 9 and a full bar means that nothing
    // is left. A total of 0 shows a full bar and must not lead to a division by zero.
    const struct {
        RunTally tally;
        // nullopt when the total is not known: the line then has neither a bar nor a "/total".
        std::optional<std::size_t> total;
        // Hours appear only once there is one: 3599 s is 59:59, and 3723 s = 3600 + 2 * 60 + 3 is
        // 1:02:03.
        std::chrono::seconds elapsed;
        const char* line;
    } cases[] = {
        {{147, 0, 3, 0, 0}, 300, 12s, "[#####     ] 150/300  sent 147  failed 3  00:12"},
        {{0, 0, 0, 0, 0}, 300, 0s, "[          ] 0/300  sent 0  failed 0  00:00"},
        {{299, 0, 0, 0, 0}, 300, 61s, "[######### ] 299/300  sent 299  failed 0  01:01"},
        {{298, 2, 0, 0, 0},
         300,
         3599s,
         "[##########] 300/300  sent 298  not confirmed 2  failed 0  59:59"},
        {{10, 0, 0, 0, 0}, std::nullopt, 3723s, "10  sent 10  failed 0  1:02:03"},
        {{0, 0, 0, 0, 0}, 0, 0s, "[##########] 0/0  sent 0  failed 0  00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(progressLine(c.tally, c.total, c.elapsed), c.line);
    }
}

} // namespace
} // namespace telvoro
