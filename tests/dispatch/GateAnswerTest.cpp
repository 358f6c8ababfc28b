/*
 * Checks how a gate's raw answer becomes a verdict, and the text helpers behind the messages.
 * Three tests loop over tables whose rows pair an input with the exact expected result; the last
 * compares single calls. The verdict test takes its expected status line from printableStatusLine,
 * whose own output is pinned by literal rows in the test after it. No state passes between tests,
 * so they can run in any order.
 */
#include "dispatch/GateAnswer.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

DeliveryTerms termsWith(std::string replyString = {}) {
    // "Шлюз" in Windows-1251: the messages name it in UTF-8
    DeliveryTerms terms;
    terms.gateName = "\xD8\xEB\xFE\xE7";
    terms.replyString = std::move(replyString);
    return terms;
}

// A non-empty reply string decides alone: found anywhere it delivers even a 500, and when missing
// it fails even a 200. Without one, only a well-formed HTTP status can fail the attempt: 399
// passes and 403 does not, while an empty or non-HTTP answer counts as delivered.
TEST(GateAnswer, JudgesByTheReplyStringOrElseByTheStatus) {
    const struct {
        const char* name;
        std::string answer;
        std::string reply;
        bool delivered;
        // Empty for a delivered answer. Otherwise it is UTF-8, though the gate name and the
        // Cyrillic reply string go in as Windows-1251 bytes.
        const char* message;
    } cases[] = {
        {"no answer", "", "", true, ""},
        {"200", "HTTP/1.1 200 OK\r\n\r\nthanks", "", true, ""},
        {"a redirect says thank you", "HTTP/1.0 302 Found\r\nLocation: /ok\r\n\r\n", "", true, ""},
        {"399 is below 400", "HTTP/1.0 399 X\r\n", "", true, ""},
        {"403", "HTTP/1.1 403 Forbidden\r\n\r\nno", "", false,
         "Gate Шлюз answered \"HTTP/1.1 403 Forbidden\""},
        {"status line alone, cut by the close", "HTTP/1.0 500", "", false,
         "Gate Шлюз answered \"HTTP/1.0 500\""},
        {"no HTTP at all", "OK 1 message queued\n", "", true, ""},
        {"malformed status is no HTTP", "HTTP/1.1 4030 Forbidden\r\n", "", true, ""},
        {"reply found anywhere", "HTTP/1.0 200 OK\r\n\r\n<p>accepted</p>", "accepted", true, ""},
        {"reply decides over a failing status", "HTTP/1.0 500 Oops\r\n\r\naccepted", "accepted",
         true, ""},
        {"reply found in a non-HTTP answer", "ok: accepted", "accepted", true, ""},
        {"200 without the reply", "HTTP/1.1 200 OK\r\n\r\nwrong password", "accepted", false,
         "Gate Шлюз answered \"HTTP/1.1 200 OK\" without \"accepted\""},
        {"non-HTTP without the reply quotes its first line", "ERR 17\r\nbad number", "accepted",
         false, "Gate Шлюз answered \"ERR 17\" without \"accepted\""},
        {"no answer with a reply looked for", "", "\xEF\xF0\xE8\xED\xFF\xF2\xEE", false,
         "Gate Шлюз gave no answer with \"принято\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GateVerdict verdict = judgeAnswer(c.answer, termsWith(c.reply));
        EXPECT_EQ(verdict.delivered, c.delivered);
        EXPECT_EQ(verdict.message, c.message);
        EXPECT_EQ(verdict.statusLine, printableStatusLine(c.answer));
    }
}

TEST(GateAnswer, StatusLineIsTheFirstLineInPrintableAsciiAndCut) {
    // 13 + 300 = 313 bytes, so the cut row expects the first 200 and three dots, 203 in all.
    const std::string longLine = "HTTP/1.0 200 " + std::string(300, 'x');
    const struct {
        const char* name;
        // The row with control bytes passes its length, 22, because a string built from the bare
        // literal would end at the NUL and lose the last four bytes.
        std::string answer;
        std::string line;
    } cases[] = {
        {"up to CR", "HTTP/1.1 200 OK\r\nServer: x", "HTTP/1.1 200 OK"},
        {"up to a bare LF", "HTTP/1.1 200 OK\nServer: x", "HTTP/1.1 200 OK"},
        {"control bytes, the top half and the backslash escaped",
         std::string("HTTP/1.1 200 \x1B[2J\x00\x7F\xFF\\x", 22),
         "HTTP/1.1 200 \\x1B[2J\\x00\\x7F\\xFF\\x5Cx"},
        {"cut after 200 bytes", longLine, longLine.substr(0, 200) + "..."},
        {"exactly 200 bytes kept whole", longLine.substr(0, 200), longLine.substr(0, 200)},
        {"empty first line", "\r\nHTTP/1.1 200 OK", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printableStatusLine(c.answer), c.line);
    }
}

TEST(GateAnswer, HttpStatusOnlyOfAWellFormedStatusLine) {
    const struct {
        const char* answer;
        // Empty when the line is malformed: the version needs its dot, one space follows it, and
        // the code is exactly three digits, ended by a space, a line break or the end of the
        // answer.
        std::optional<int> status;
    } cases[] = {
        {"HTTP/1.0 200 OK", 200}, {"HTTP/1.1 404\r\n", 404}, {"HTTP/1.1 503", 503},
        {"HTTP/1.1 200\n", 200},  {"HTTP/1.1 20", {}},       {"HTTP/11 200 OK", {}},
        {"http/1.1 200 OK", {}},  {"HTTP/1.1  200 OK", {}},  {"HTTP/1.1 2x0 OK", {}},
        {"HTTP/1.1 2000 OK", {}}, {" HTTP/1.1 200 OK", {}},  {"HTTP/2 200", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(httpStatus(c.answer), c.status);
    }
}

TEST(GateAnswer, EndpointPutsIpv6InBracketsOnce) {
    EXPECT_EQ(endpointText("127.0.0.1", 8125), "127.0.0.1:8125");
    EXPECT_EQ(endpointText("::1", 443), "[::1]:443");
    // A host already in brackets must not become "[[::1]]:443".
    EXPECT_EQ(endpointText("[::1]", 443), "[::1]:443");
    EXPECT_EQ(endpointText("\xF8\xEB\xFE\xE7.example", 80), "шлюз.example:80");
    EXPECT_EQ(resolverHost("[::1]"), "::1");
    EXPECT_EQ(resolverHost("gate.example"), "gate.example");
    // With no closing bracket there is no pair to strip, so the text comes back unchanged.
    EXPECT_EQ(resolverHost("["), "[");
}

} // namespace
} // namespace telvoro
