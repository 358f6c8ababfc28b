/*
 * Checks how a gate's raw bytes are taken apart into interim answers, a final head and a body, and
 * how the reader tells where an answer ends. The main table runs each answer twice, whole and byte
 * by byte, and expects the same result, so a break between any two bytes is covered. The tests
 * after it cover the headers, the size limit and the two functions that read a status line by
 * themselves.
 */
#include "answer/GateAnswer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

GateAnswer readWhole(std::string_view bytes) {
    AnswerReader reader;
    reader.append(bytes);
    return reader.answer();
}

// Byte by byte, as the slowest gate sends it: each piece must be taken as if it came whole.
GateAnswer readByteByByte(std::string_view bytes) {
    AnswerReader reader;
    for (const char byte : bytes) {
        // The view points at a loop variable, so the reader must copy what it keeps.
        reader.append(std::string_view(&byte, 1));
    }
    return reader.answer();
}

TEST(AnswerReader, ReadsPastInterimAnswersAndTakesTheFinalOneApart) {
    using enum Framing;
    // `sized` stops before the empty line, so that a row can add headers to it; the head of
    // `chunked` is ended, and a row adds chunks.
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A complete body is `whole`, one short of its length or its last chunk `bodyCut`, and one
    // with neither to wait for `untilClose`; a head cut after its status code is `headCut`. `kept`
    // is where the reader stops: 17 + 19 + 2 bytes of head and 2 of body make 40 and leave out the
    // second answer, while two differing lengths give 17 + 19 + 19 + 2 = 57, the head alone.
    const struct {
        const char* name;
        std::string bytes;
        Framing framing;
        int status;       // 0: no final answer
        const char* body; // the final answer's, de-chunked
        const char* interim = "";
        std::size_t kept = std::string::npos; // bytes kept, when fewer than came
    } cases[] = {
        {"Content-Length", sized + "\r\nOK", whole, 200, "OK"},
        {"Content-Length, the body still coming", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nOK",
         bodyCut, 200, "OK"},
        {"what follows a whole answer is none of it", sized + "\r\nOKHTTP/1.1 500 x", whole, 200,
         "OK", "", 40},
        {"equal lengths twice, and as a list", sized + "content-length: 2, 2\r\n\r\nOK", whole, 200,
         "OK"},
        {"empty elements of a list are skipped", sized + "Content-Length: ,2,, 2,\r\n\r\nOK", whole,
         200, "OK"},
        // RFC 9112, 6.3: an unrecoverable error; the body is not read, nor awaited
        {"lengths that differ", sized + "Content-Length: 3\r\n\r\nOKx", invalidLength, 200, "", "",
         57},
        {"lengths that differ in one list", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nOK",
         invalidLength, 200, "", "", 41},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nOK",
         invalidLength, 200, "", "", 39},
        {"a length with a blank inside", "HTTP/1.1 200 OK\r\nContent-Length: 1 0\r\n\r\nOK",
         invalidLength, 200, "", "", 40},
        {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nOK", invalidLength, 200, "",
         "", 36},
        {"a length beyond any number",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nOK", invalidLength, 200,
         "", "", 60},
        {"an invalid length under a Transfer-Encoding is none",
         "HTTP/1.1 200 OK\r\nContent-Length: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n"
         "0\r\n\r\n",
         whole, 200, "OK"},
        {"an invalid length on a 204 is none",
         "HTTP/1.1 204 No Content\r\nContent-Length: x\r\n\r\n", whole, 204, ""},
        {"no length: up to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", untilClose, 200,
         "all of it"},
        {"chunked", chunked + "4\r\nacce\r\n4;name=value\r\npted\r\n0\r\n\r\n", whole, 200,
         "accepted"},
        {"chunked, with trailer lines",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n"
         "X-Checksum: 1\r\n\r\n",
         whole, 200, "0123456789"},
        {"chunked wins over Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n"
         "0\r\n\r\n",
         whole, 200, "OK"},
        {"another coding last: up to the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 1\r\n\r\nab",
         untilClose, 200, "ab"},
        {"chunks without the last one", chunked + "2\r\nOK\r\n", bodyCut, 200, "OK"},
        {"a chunk cut in its bytes", chunked + "20\r\n{\"status\": \"0\"", bodyCut, 200,
         "{\"status\": \"0\""},
        {"the last chunk without the empty line after it", chunked + "2\r\nOK\r\n0\r\n", bodyCut,
         200, "OK"},
        {"a broken chunk size keeps what came before it",
         chunked + "2\r\nOK\r\nzz\r\nmore\r\n0\r\n\r\n", bodyCut, 200, "OK"},
        {"a chunk without its line end", chunked + "2\r\nOKx\r\n0\r\n\r\n", bodyCut, 200, "OK"},
        {"the head of a 204", "HTTP/1.1 204 No Content\r\n\r\n", whole, 204, ""},
        {"the head of a 304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", whole, 304,
         ""},
        {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nOK", whole, 200, "OK"},
        {"100 Continue, then 403",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", whole,
         403, "", "HTTP/1.1 100 Continue"},
        {"103 Early Hints with headers, then 500",
         "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
         "HTTP/1.1 500 Internal Server Error\r\n\r\noops",
         untilClose, 500, "oops", "HTTP/1.1 103 Early Hints"},
        {"interim answers only", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n",
         untilClose, 0, "", "HTTP/1.1 102 Processing"},
        {"an interim head cut", "HTTP/1.1 100 Continue\r\nX-A: 1\r\n", untilClose, 0, "",
         "HTTP/1.1 100 Continue"},
        {"a status line cut after its code", "HTTP/1.0 500", headCut, 500, ""},
        {"a status line without the empty line after it", "HTTP/1.1 200 OK\r\n", headCut, 200, ""},
        {"a status line cut in its code", "HTTP/1.1 5", untilClose, 0, ""},
        {"a head cut by the close", "HTTP/1.1 302 Found\r\nLocation: /x", headCut, 302, ""},
        {"no HTTP", "OK 1 queued\r\n\r\n", untilClose, 0, ""},
        {"a status below 100 is no HTTP", "HTTP/1.1 099 Odd\r\n\r\n", untilClose, 0, ""},
        {"nothing", "", untilClose, 0, ""},
    };
    // Chunk sizes in the rows are hexadecimal: "A" announces ten bytes, and "20" announces 32, of
    // which 14 came. A last coding of chunked sets Content-Length aside, even an invalid one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GateAnswer& answer : {readWhole(c.bytes), readByteByByte(c.bytes)}) {
            EXPECT_EQ(answer.bytes, c.bytes.substr(0, c.kept));
            EXPECT_EQ(answer.framing, c.framing);
            // Of several interim answers the last one's status line stays: 102 after 100.
            EXPECT_EQ(answer.lastInterim, c.interim);
            ASSERT_EQ(answer.final.has_value(), c.status != 0);
            if (answer.final) {
                EXPECT_EQ(answer.final->status, c.status);
                EXPECT_EQ(answer.final->body, c.body);
            }
        }
    }
}

// Headers come from the final head, so the X-Interim of the 100 is not found. Names match in any
// case, blanks around a value go, a folded line is joined by one blank ("a b"), and the line
// without a colon is skipped, which leaves three headers.
TEST(AnswerReader, KeepsTheFinalHeadAndItsHeaders) {
    const GateAnswer answer =
        readWhole("HTTP/1.1 100 Continue\r\nX-Interim: no\r\n\r\n"
                  "HTTP/1.1 302 Found\r\nlocation:  /login?next=1 \r\nX-Folded: a\r\n\tb\r\n"
                  "no colon here\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(answer.final);
    const HttpAnswer& final = *answer.final;
    EXPECT_EQ(final.statusLine, "HTTP/1.1 302 Found");
    // The body is empty, so the head, its closing empty line included, is the rest of the bytes.
    EXPECT_EQ(final.head, answer.bytes.substr(answer.bytes.find("HTTP/1.1 302")));
    EXPECT_EQ(final.header("LOCATION"), "/login?next=1");
    EXPECT_EQ(final.header("x-folded"), "a b");
    EXPECT_EQ(final.header("X-Interim"), std::nullopt);
    EXPECT_EQ(final.headers.size(), 3u);
}

// The limit counts the head as well: 19 bytes of head and kAnswerLimit bytes of body are offered,
// and the last 19 are not kept.
TEST(AnswerReader, StopsAtTheLimitAndOnceComplete) {
    AnswerReader reader;
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    reader.append(head);
    reader.append(std::string(kAnswerLimit, 'x'));
    EXPECT_TRUE(reader.done());
    EXPECT_EQ(reader.room(), 0u);
    EXPECT_EQ(reader.answer().bytes.size(), kAnswerLimit);
    EXPECT_EQ(reader.answer().framing, Framing::atLimit);

    // Telvoro's own limit, not the gate, cut these: a body short of its length, and a head
    AnswerReader sized;
    // atLimit comes before bodyCut, though the 70,000 bytes announced have not all come, and
    // before headCut for the head below that never ends.
    sized.append("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n");
    sized.append(std::string(kAnswerLimit, 'x'));
    EXPECT_TRUE(sized.done());
    EXPECT_EQ(sized.answer().framing, Framing::atLimit);
    AnswerReader longHead;
    longHead.append("HTTP/1.1 200 OK\r\nX-Long: " + std::string(kAnswerLimit, 'x'));
    EXPECT_EQ(longHead.answer().framing, Framing::atLimit);

    // a length that frames nothing: done at the end of the head, the rest never taken
    AnswerReader invalid;
    invalid.append("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n");
    EXPECT_TRUE(invalid.done());
    EXPECT_EQ(invalid.room(), 0u);
    invalid.append("OKx");
    EXPECT_EQ(invalid.answer().bytes.size(), 57u);

    AnswerReader whole;
    // A 204 has no body, so the empty line completes it and later bytes are dropped.
    whole.append("HTTP/1.1 204 No Content\r\n\r\n");
    EXPECT_TRUE(whole.done());
    whole.append("more");
    EXPECT_EQ(whole.answer().bytes, "HTTP/1.1 204 No Content\r\n\r\n");
}

// The line ends at CR or LF. Bytes outside printable ASCII become \xNN, and so does the backslash,
// so that an escape cannot be mistaken for text the gate sent. The long line has 313 bytes and is
// cut to 200 with "..." after it, while one of exactly 200 gets no mark. The length 22 is given
// because the text holds a zero byte, which would end a C string early.
TEST(GateAnswer, StatusLineIsTheFirstLineInPrintableAsciiAndCut) {
    const std::string longLine = "HTTP/1.0 200 " + std::string(300, 'x');
    const struct {
        const char* name;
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

// A status needs "HTTP/", a digit, a dot, a digit, one blank and three digits, then the end, a
// blank or a line end. "HTTP/1.1 503" gives 503, while "2000" has a fourth digit and "HTTP/2" no
// minor version. Lower case and a blank in front are refused.
TEST(GateAnswer, HttpStatusOnlyOfAWellFormedStatusLine) {
    const struct {
        const char* answer;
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

} // namespace
} // namespace telvoro
