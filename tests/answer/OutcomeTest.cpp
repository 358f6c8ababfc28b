// The rules of outcomes: what a gate's answer, or the lack of one, comes to, and in which
// words.
#include "answer/AnswerRules.h"
#include "answer/AttemptReport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

// Fills the gate's name and the two spellings of the reply string, and leaves the other terms at
// their defaults. With both strings empty no reply string is looked for, so a whole 2xx answer
// delivers by its status alone; with "accepted" the same answer must also contain that word.
DeliveryTerms termsWith(std::string replyString = {}, std::string encodedReplyString = {}) {
    // "Шлюз" in Windows-1251: the messages name it in UTF-8
    DeliveryTerms terms;
    terms.gateName = "\xD8\xEB\xFE\xE7";
    terms.replyString = std::move(replyString);
    terms.encodedReplyString = std::move(encodedReplyString);
    return terms;
}

// Feeds the whole answer to a fresh reader in one piece and takes what has been made of it so far.
// Nothing tells the reader that the connection closed: a cut answer is simply one whose bytes stop
// early, such as 8 bytes of body after a Content-Length of 40.
GateAnswer read(std::string_view bytes) {
    AnswerReader reader;
    reader.append(bytes);
    return reader.answer();
}

// "принято" in Windows-1251 and in UTF-8.
const std::string kAccepted1251 = "\xEF\xF0\xE8\xED\xFF\xF2\xEE";
// Seven letters are 7 bytes in Windows-1251 and 14 in UTF-8, and neither byte sequence occurs in
// the other. Finding the word in a UTF-8 answer therefore needs the encoded form in the terms as
// well as the plain one.
const std::string kAcceptedUtf8 = "принято";

// The status class comes before the reply string: a 500 is rejected even with "accepted" in its
// body. A 2xx without the string is a rejection, but a redirect or a non-HTTP answer without it is
// only not confirmed, and either one with it counts as delivered.
TEST(AnswerRules, JudgeTheFinalAnswerByItsStatusAndTheReplyString) {
    const struct {
        const char* name;
        // The raw bytes as the gate sends them, framing included. In the chunked case they hold
        // "acce" and "pted" with a chunk size between them, so the reply string is found only if
        // the search runs over the decoded body.
        std::string answer;
        // Head and body are searched separately: a reply string that would match only across the
        // empty line between them does not count. Nor does one that stands in an interim answer,
        // since the final answer alone is judged.
        DeliveryTerms terms;
        Outcome outcome;
        // Compared as a whole, so the wording is part of the contract. A status line is quoted
        // where the gate refused or gave no final answer, and stands bare where it delivered or
        // redirected. From a non-HTTP answer without the reply string just the first line is
        // quoted: "ERR 17" of "ERR 17\r\nbad number".
        std::string message;
    } cases[] = {
        {"no answer", "", termsWith(), Outcome::notConfirmed, "no answer"},
        {"no answer while a reply string is looked for", "", termsWith("accepted"),
         Outcome::notConfirmed, "no answer"},
        {"200", "HTTP/1.1 200 OK\r\n\r\nthanks", termsWith(), Outcome::delivered,
         "HTTP/1.1 200 OK"},
        {"299 is a 2xx", "HTTP/1.1 299 Fine\r\n\r\n", termsWith(), Outcome::delivered,
         "HTTP/1.1 299 Fine"},
        {"a redirect says nothing", "HTTP/1.0 302 Found\r\nLocation: /ok\r\n\r\n", termsWith(),
         Outcome::notConfirmed, "HTTP/1.0 302 Found, to /ok"},
        {"a redirect without a Location", "HTTP/1.0 303 See Other\r\n\r\n", termsWith(),
         Outcome::notConfirmed, "HTTP/1.0 303 See Other"},
        {"a redirect with the reply string in its head",
         "HTTP/1.0 302 Found\r\nLocation: /accepted\r\n\r\n", termsWith("accepted"),
         Outcome::delivered, "HTTP/1.0 302 Found"},
        {"a redirect without the reply string", "HTTP/1.0 302 Found\r\nLocation: /login\r\n\r\n",
         termsWith("accepted"), Outcome::notConfirmed, "HTTP/1.0 302 Found, to /login"},
        {"a Location with control bytes is escaped",
         "HTTP/1.0 302 Found\r\nLocation: /a\x1B[2Jb\r\n\r\n", termsWith(), Outcome::notConfirmed,
         "HTTP/1.0 302 Found, to /a\\x1B[2Jb"},
        {"403", "HTTP/1.1 403 Forbidden\r\n\r\nno", termsWith(), Outcome::rejected,
         "Gate Шлюз answered \"HTTP/1.1 403 Forbidden\""},
        {"500 whatever the body says", "HTTP/1.1 500 Oops\r\n\r\naccepted", termsWith("accepted"),
         Outcome::rejected, "Gate Шлюз answered \"HTTP/1.1 500 Oops\""},
        {"a status line alone, cut by the close", "HTTP/1.0 500", termsWith(), Outcome::rejected,
         "Gate Шлюз answered \"HTTP/1.0 500\" (answer cut)"},
        {"the final answer after 100 Continue",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 Forbidden\r\n\r\n", termsWith(),
         Outcome::rejected, "Gate Шлюз answered \"HTTP/1.1 403 Forbidden\""},
        {"interim answers only", "HTTP/1.1 100 Continue\r\n\r\n", termsWith(),
         Outcome::notConfirmed, "no final answer after \"HTTP/1.1 100 Continue\""},
        {"no HTTP at all", "OK 1 message queued\n", termsWith(), Outcome::notConfirmed,
         "no HTTP answer: \"OK 1 message queued\""},
        {"a status line cut in its code", "HTTP/1.1 5", termsWith(), Outcome::notConfirmed,
         "no HTTP answer: \"HTTP/1.1 5\""},
        {"a malformed status line is no HTTP", "HTTP/1.1 4030 Forbidden\r\n", termsWith(),
         Outcome::notConfirmed, "no HTTP answer: \"HTTP/1.1 4030 Forbidden\""},
        {"the reply string in a non-HTTP answer", "ok: accepted", termsWith("accepted"),
         Outcome::delivered, "ok: accepted"},
        {"non-HTTP without the reply string", "ERR 17\r\nbad number", termsWith("accepted"),
         Outcome::notConfirmed, "no HTTP answer: \"ERR 17\""},
        {"the reply string in the body", "HTTP/1.0 200 OK\r\n\r\n<p>accepted</p>",
         termsWith("accepted"), Outcome::delivered, "HTTP/1.0 200 OK"},
        {"the reply string in the head", "HTTP/1.0 200 OK\r\nX-Result: accepted\r\n\r\n",
         termsWith("accepted"), Outcome::delivered, "HTTP/1.0 200 OK"},
        {"the reply string across head and body is neither",
         "HTTP/1.0 200 OK\r\nX-Result: acce\r\n\r\npted", termsWith("acce\r\n\r\npted"),
         Outcome::rejected, "Gate Шлюз answered \"HTTP/1.0 200 OK\" without \"acce\r\n\r\npted\""},
        {"the reply string split across chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nacce\r\n4\r\npted\r\n0\r\n\r\n",
         termsWith("accepted"), Outcome::delivered, "HTTP/1.1 200 OK"},
        {"the reply string only in an interim answer",
         "HTTP/1.1 103 accepted\r\n\r\nHTTP/1.1 200 OK\r\n\r\nno", termsWith("accepted"),
         Outcome::rejected, "Gate Шлюз answered \"HTTP/1.1 200 OK\" without \"accepted\""},
        {"200 without the reply string", "HTTP/1.1 200 OK\r\n\r\nwrong password",
         termsWith(kAccepted1251), Outcome::rejected,
         "Gate Шлюз answered \"HTTP/1.1 200 OK\" without \"принято\""},
        {"the reply string in the gate's encoding", "HTTP/1.1 200 OK\r\n\r\nСообщение принято",
         termsWith(kAccepted1251, kAcceptedUtf8), Outcome::delivered, "HTTP/1.1 200 OK"},
        {"the reply string in Windows-1251 from a UTF-8 gate",
         "HTTP/1.1 200 OK\r\n\r\n" + kAccepted1251, termsWith(kAccepted1251, kAcceptedUtf8),
         Outcome::delivered, "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        // The checks below sit on the same lines for each case, so a failure could not be told
        // from another without the case's name in the trace.
        SCOPED_TRACE(c.name);
        // Judges the answer directly, without the connection's failure or the masking of secrets
        // that reportAttempt brings in; those have their own tests further down.
        const Verdict verdict = judgeAnswer(read(c.answer), c.terms);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.message, c.message);
    }
}

// "Delivered" only on an answer read whole: a head that the gate cut, a length that frames
// nothing, or a body cut while a rule must read it leave the message not confirmed. Where the
// status alone decides, it decides as it always did, and the message says the answer was cut.
TEST(AnswerRules, AnAnswerNotReadWholeConfirmsNothing) {
    // Two lengths that disagree. The cases append "accepted", which is exactly 8 bytes, so the
    // first length would fit the body; the answer must still count as invalid rather than be read
    // by whichever length happens to match.
    const std::string lengths = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nContent-Length: 9\r\n\r\n";
    // The head alone. The cases add chunks but leave out the closing chunk of size 0, which is
    // what makes such an answer cut even though the chunks that came are complete.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The padding alone is as long as kAnswerLimit, so together with the head and the word before
    // it the answer exceeds the limit, whatever its value. The word stands at the start of the
    // body to be within the part that is kept.
    const std::string limited =
        "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\naccepted" + std::string(kAnswerLimit, ' ');
    // What matters is whether the missing part could change the verdict. A reply string found in a
    // complete head delivers even if the body is cut, but the same string found in a cut body does
    // not, and a cut body without it is not a rejection either, because the rest might have held
    // it.
    const struct {
        const char* name;
        std::string answer;
        DeliveryTerms terms;
        Outcome outcome;
        // Two wordings for a cut: "the answer was cut" is the whole message when the cut is the
        // reason for not confirming, while " (answer cut)" follows the status line when the status
        // decides. An invalid length on a refusal or a redirect adds neither.
        std::string message;
    } cases[] = {
        // an invalid Content-Length (RFC 9112, 6.3)
        {"lengths that differ", lengths + "accepted", termsWith(), Outcome::notConfirmed,
         "the answer's Content-Length is invalid"},
        {"lengths that differ, the reply string after them", lengths + "accepted",
         termsWith("accepted"), Outcome::notConfirmed, "the answer's Content-Length is invalid"},
        {"a length that is not only digits",
         "HTTP/1.1 200 OK\r\nContent-Length: 8;\r\n\r\naccepted", termsWith(),
         Outcome::notConfirmed, "the answer's Content-Length is invalid"},
        {"an invalid length on a refusal", "HTTP/1.1 500 Oops\r\nContent-Length: x\r\n\r\n",
         termsWith(), Outcome::rejected, "Gate Шлюз answered \"HTTP/1.1 500 Oops\""},
        {"an invalid length on a redirect to the thank-you page",
         "HTTP/1.0 302 Found\r\nLocation: /accepted\r\nContent-Length: x\r\n\r\n",
         termsWith("accepted"), Outcome::notConfirmed, "HTTP/1.0 302 Found, to /accepted"},

        // a head that ends before its empty line
        {"a status line, then the close", "HTTP/1.1 200 OK\r\n", termsWith(), Outcome::notConfirmed,
         "the answer was cut"},
        {"a head cut after the reply string", "HTTP/1.1 200 OK\r\nX-Result: accepted\r\n",
         termsWith("accepted"), Outcome::notConfirmed, "the answer was cut"},
        {"a refusal's head cut", "HTTP/1.1 403 Forbidden\r\nServer: x\r\n", termsWith(),
         Outcome::rejected, "Gate Шлюз answered \"HTTP/1.1 403 Forbidden\" (answer cut)"},
        {"a redirect's head cut", "HTTP/1.1 302 Found\r\nLocation: /accepted\r\n",
         termsWith("accepted"), Outcome::notConfirmed,
         "HTTP/1.1 302 Found, to /accepted (answer cut)"},

        // a body short of its length, or without its last chunk
        {"the reply string in a body short of its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\naccepted", termsWith("accepted"),
         Outcome::notConfirmed, "the answer was cut"},
        {"a body short of its length without the reply string",
         "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nwait", termsWith("accepted"),
         Outcome::notConfirmed, "the answer was cut"},
        {"the reply string in chunks without the last one", chunked + "8\r\naccepted\r\n",
         termsWith("accepted"), Outcome::notConfirmed, "the answer was cut"},
        {"a body short of its length, no rule reading it",
         "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nthanks", termsWith(), Outcome::delivered,
         "HTTP/1.1 200 OK (answer cut)"},
        {"chunks without the last one, no rule reading them", chunked + "6\r\nthanks\r\n",
         termsWith(), Outcome::delivered, "HTTP/1.1 200 OK (answer cut)"},
        {"the reply string in the head of a body cut",
         "HTTP/1.1 200 OK\r\nX-Result: accepted\r\nContent-Length: 40\r\n\r\nthanks",
         termsWith("accepted"), Outcome::delivered, "HTTP/1.1 200 OK (answer cut)"},
        {"a refusal's body cut", "HTTP/1.1 500 Oops\r\nContent-Length: 40\r\n\r\naccepted",
         termsWith("accepted"), Outcome::rejected,
         "Gate Шлюз answered \"HTTP/1.1 500 Oops\" (answer cut)"},
        {"a thank-you redirect's body cut",
         "HTTP/1.0 302 Found\r\nLocation: /done\r\nContent-Length: 40\r\n\r\naccepted",
         termsWith("accepted"), Outcome::notConfirmed, "HTTP/1.0 302 Found, to /done (answer cut)"},

        // Telvoro's own limit cut it, not the gate: judged as far as it came
        {"a body cut by the limit", limited, termsWith("accepted"), Outcome::delivered,
         "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message must match exactly, so a case expected without " (answer cut)", such as the
        // one stopped by the limit, also proves that the note is absent.
        const Verdict verdict = judgeAnswer(read(c.answer), c.terms);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.message, c.message);
    }
}

// The kind alone does not choose the words. A system error reads as 'send' or 'recv' according to
// the phase, and while connecting it becomes a TLS error that names the endpoint; a timeout while
// reading becomes "no answer within" and names no endpoint.
TEST(AttemptFailure, EachKindIsWordedAsTheSystemOfOldWordedIt) {
    using Kind = Failure::Kind;
    using Phase = Failure::Phase;
    const struct {
        // The third member changes meaning with the kind: a getaddrinfo code for a lookup, an
        // errno for a connect or system error, seconds for a timeout. The fourth carries text for
        // lookup and TLS errors and the path for a CA file. The expected numbers and system texts,
        // such as 111 for ECONNREFUSED, are those of Linux with glibc.
        Failure failure;
        const char* message;
    } cases[] = {
        {{Kind::lookup, Phase::connecting, EAI_NONAME, "Name or service not known"},
         "Windows socket error: Name or service not known (-2), on API 'ASync Lookup'"},
        {{Kind::connect, Phase::connecting, ECONNREFUSED, ""}, "Asynchronous socket error 111"},
        {{Kind::noSocket, Phase::connecting, 0, ""}, "Can't create new socket"},
        {{Kind::timeout, Phase::connecting, 30, ""},
         "Timed out after 30 s connecting to [::1]:8080"},
        {{Kind::timeout, Phase::sending, 2, ""}, "Timed out after 2 s sending to [::1]:8080"},
        {{Kind::timeout, Phase::reading, 2, ""}, "no answer within 2 s"},
        {{Kind::system, Phase::sending, EPIPE, ""},
         "Windows socket error: Broken pipe (32), on API 'send'"},
        {{Kind::system, Phase::reading, ECONNRESET, ""},
         "Windows socket error: Connection reset by peer (104), on API 'recv'"},
        {{Kind::system, Phase::connecting, ECONNRESET, ""},
         "TLS error: Connection reset by peer ([::1]:8080)"},
        {{Kind::tls, Phase::connecting, 0, "certificate verify failed: hostname mismatch"},
         "TLS error: certificate verify failed: hostname mismatch ([::1]:8080)"},
        {{Kind::caFile, Phase::connecting, 0, "/etc/ca.fifo"},
         "cafile /etc/ca.fifo is not a regular file of at most 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The host goes in bare and must come out as "[::1]:8080" where the endpoint is named;
        // without the brackets the port would run into the address.
        EXPECT_EQ(failureText(c.failure, "::1", 8080), c.message);
    }
}

// The answer outranks the failure. If nothing came, the failure words the message, or "no answer"
// if there was none; once a status line is in, the answer is judged as usual and a reset or
// timeout is no longer mentioned.
TEST(AttemptReport, ComesToTheFourOutcomes) {
    const Failure reset{Failure::Kind::system, Failure::Phase::reading, ECONNRESET, ""};
    const Failure timeout{Failure::Kind::timeout, Failure::Phase::reading, 5, ""};
    const Failure refused{Failure::Kind::connect, Failure::Phase::connecting, ECONNREFUSED, ""};
    const struct {
        const char* name;
        // Empty when the exchange ended without an error, as when the gate closes the connection
        // in the ordinary way.
        std::optional<Failure> failure;
        // Separates not delivered from not confirmed when no byte came back: after a written
        // request the gate may have taken the message, so a reset then leaves the outcome open,
        // while a refused connection does not.
        bool written;
        // With no Content-Length the body runs up to the close, so "than" followed by a reset
        // counts as whole. With a length of 9 the same 4 bytes are cut, yet the 200 still delivers
        // because no rule has to read the body.
        std::string answer;
        Outcome outcome;
        const char* message;
    } cases[] = {
        {"refused", refused, false, "", Outcome::notDelivered, "Asynchronous socket error 111"},
        {"closed without a byte", std::nullopt, true, "", Outcome::notConfirmed, "no answer"},
        {"silent until the timeout", timeout, true, "", Outcome::notConfirmed,
         "no answer within 5 s"},
        {"reset before a byte came", reset, true, "", Outcome::notConfirmed,
         "Windows socket error: Connection reset by peer (104), on API 'recv'"},
        {"reset after the status line", reset, true, "HTTP/1.1 200 OK\r\nCont",
         Outcome::notConfirmed, "the answer was cut"},
        {"reset in a body read up to the close", reset, true, "HTTP/1.1 200 OK\r\n\r\nthan",
         Outcome::delivered, "HTTP/1.1 200 OK"},
        {"the timeout in a body short of its length", timeout, true,
         "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nthan", Outcome::delivered,
         "HTTP/1.1 200 OK (answer cut)"},
        {"a rejection", std::nullopt, true, "HTTP/1.1 403 Forbidden\r\n\r\n", Outcome::rejected,
         "Gate Gate answered \"HTTP/1.1 403 Forbidden\""},
    };
    DeliveryTerms terms;
    terms.gateName = "Gate";
    terms.tag = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttemptEnd end;
        end.failure = c.failure;
        end.requestWritten = c.written;
        // The count has no meaning for the verdict. It is nonzero to show that the report carries
        // it over as given, and 0 where nothing was written.
        end.bytesSent = c.written ? 146 : 0;
        end.answer = read(c.answer);
        const AttemptReport report = reportAttempt(end, "gatehost", 80, terms);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.requestWritten, c.written);
        EXPECT_EQ(report.bytesSent, c.written ? 146u : 0u);
        // Host, port, gate name and tag must come through unchanged in each outcome, so that a
        // report can be matched to its gate and message without the terms at hand.
        EXPECT_EQ(report.host, "gatehost");
        EXPECT_EQ(report.port, 80);
        EXPECT_EQ(report.gateName, "Gate");
        EXPECT_EQ(report.tag, 7u);
    }
}

// The fields come from the final answer: the status is 301 although 100 Continue came first. The
// redirect leads to another host than "gatehost", so the message ends with the location and has no
// advice about TLS.
TEST(AttemptReport, CarriesTheFinalStatusLocationAndRetryAfter) {
    AttemptEnd end;
    end.requestWritten = true;
    end.answer = read("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 301 Moved\r\nLocation: https://x/\r\n"
                      "Retry-After: 120\r\n\r\n");
    const AttemptReport report = reportAttempt(end, "gatehost", 80, DeliveryTerms{});
    EXPECT_EQ(report.outcome, Outcome::notConfirmed);
    EXPECT_EQ(report.httpStatus, 301);
    EXPECT_EQ(report.statusLine, "HTTP/1.1 301 Moved");
    EXPECT_EQ(report.location, "https://x/");
    EXPECT_EQ(report.retryAfter, "120");
    EXPECT_EQ(report.message, "HTTP/1.1 301 Moved, to https://x/");

    // cut to a status line's length, a number of many digits would read as no number at all
    const std::string digits(300, '9');
    // The attempt is reused with a new answer. Its 300 digits are longer than the 200 bytes at
    // which a status line is cut, and must arrive complete.
    end.answer = read("HTTP/1.1 429 Too Many Requests\r\nRetry-After: " + digits + "\r\n\r\n");
    EXPECT_EQ(reportAttempt(end, "gatehost", 80, DeliveryTerms{}).retryAfter, digits);
}

// The status line that the window shows and the record keeps says when the gate cut the
// answer, whatever the outcome; Telvoro's own limit and a length that frames nothing are no cut.
TEST(AttemptReport, TheStatusLineOfACutAnswerSaysSo) {
    // No failure is set in these attempts, so the note must come from the answer's own framing.
    // "HTTP/1.1 200" without its line end still has a full three-digit code and is reported as a
    // cut status line, not as something other than HTTP.
    const struct {
        const char* name;
        std::string answer;
        const char* statusLine;
    } cases[] = {
        {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK", "HTTP/1.1 200 OK"},
        {"up to the close", "HTTP/1.1 200 OK\r\n\r\nOK", "HTTP/1.1 200 OK"},
        {"a body short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nOK",
         "HTTP/1.1 200 OK (answer cut)"},
        {"a head cut", "HTTP/1.1 403 Forbidden\r\n", "HTTP/1.1 403 Forbidden (answer cut)"},
        {"a status line cut", "HTTP/1.1 200", "HTTP/1.1 200 (answer cut)"},
        {"an invalid length", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nOK", "HTTP/1.1 200 OK"},
        {"the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + std::string(kAnswerLimit, 'x'),
         "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttemptEnd end;
        end.requestWritten = true;
        end.answer = read(c.answer);
        // The default terms hold no rule about the reply, which shows that the note in the status
        // line does not depend on one.
        EXPECT_EQ(reportAttempt(end, "gatehost", 80, DeliveryTerms{}).statusLine, c.statusLine);
    }
}

// The secret "k\ey" of user "me", in each form it may have gone out in. Its backslash is
// what printing escapes ("\x5C"): masking comes first, so no escaped form is left to find.
const std::vector<std::string> kSecretForms{"k\\ey", "k%5Cey", "k\\\\ey", "k\\ey", "bWU6a1xleQ=="};

// Whatever the gate echoes of the secret, wherever its words reach the report, is masked a
// byte for a byte; the outcome is what the answer says without it.
TEST(AttemptReport, MasksEveryFormOfTheSecretInTheGatesWords) {
    // The prefix "HTTP/1.1 400 " is 13 bytes, so this line has 198, and the cut at 200 falls after
    // two bytes of the secret. Masking has to come before cutting: the leftover "k\" matches no
    // form of the secret and would be shown as it is.
    const std::string longStatus = "HTTP/1.1 400 " + std::string(185, 'x');
    const struct {
        const char* name;
        std::string answer;
        // A JSON value is masked in the raw answer, before it is parsed. The body spells the
        // secret with two backslashes, 5 bytes, and the message shows five stars; parsing first
        // would leave the 4-byte form and four stars.
        std::string replyJson; // "POINTER=VALUE"; empty: none
        std::string messageId; // a pointer; empty: none
        Outcome outcome;
        std::string message;
        // Stays empty when there is no final HTTP status, as after an interim answer or a non-HTTP
        // one, even though the message quotes the gate's words.
        std::string statusLine;
        std::string location;
        std::string retryAfter;
    } cases[] = {
        {"the status line", "HTTP/1.1 400 Bad key k\\ey\r\n\r\n", "", "", Outcome::rejected,
         "Gate Gate answered \"HTTP/1.1 400 Bad key ****\"", "HTTP/1.1 400 Bad key ****", "", ""},
        {"the status line, cut within the secret", longStatus + "k\\ey\r\n\r\n", "", "",
         Outcome::rejected, "Gate Gate answered \"" + longStatus + "**...\"", longStatus + "**...",
         "", ""},
        {"a Location and a Retry-After",
         "HTTP/1.1 302 Found\r\nLocation: /login?key=k%5Cey\r\nRetry-After: k\\ey\r\n\r\n", "", "",
         Outcome::notConfirmed, "HTTP/1.1 302 Found, to /login?key=******", "HTTP/1.1 302 Found",
         "/login?key=******", "****"},
        {"a JSON value that a rejection quotes",
         "HTTP/1.1 200 OK\r\n\r\n{\"status\": \"bad key k\\\\ey\"}", "/status=0", "",
         Outcome::rejected, "Gate Gate answered \"HTTP/1.1 200 OK\" with /status \"bad key *****\"",
         "HTTP/1.1 200 OK", "", ""},
        {"the gate's id", "HTTP/1.1 201 Created\r\n\r\n{\"id\": \"k\\\\ey-1\"}", "", "/id",
         Outcome::delivered, "HTTP/1.1 201 Created, id *****-1", "HTTP/1.1 201 Created", "", ""},
        {"an interim answer", "HTTP/1.1 100 k\\ey\r\n\r\n", "", "", Outcome::notConfirmed,
         "no final answer after \"HTTP/1.1 100 ****\"", "", "", ""},
        {"an answer that is no HTTP", "<error>bad auth bWU6a1xleQ==</error>", "", "",
         Outcome::notConfirmed, "no HTTP answer: \"<error>bad auth ************</error>\"", "", "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryTerms terms;
        terms.gateName = "Gate";
        terms.secretForms = kSecretForms;
        // Splits at the first equals sign: "/status=0" gives the pointer "/status" and the value
        // "0". A value may thus contain further equals signs but a pointer may not. An empty
        // string has none, and the rule stays unset.
        if (const auto equals = c.replyJson.find('='); equals != std::string::npos) {
            terms.replyJson =
                JsonRule{c.replyJson.substr(0, equals), c.replyJson.substr(equals + 1)};
        }
        // An empty JSON pointer is valid and means the whole document, so "none" has to be
        // expressed by leaving the member unset, not by assigning the empty string.
        if (!c.messageId.empty()) {
            terms.messageIdPointer = c.messageId;
        }
        AttemptEnd end;
        end.requestWritten = true;
        end.answer = read(c.answer);
        const AttemptReport report = reportAttempt(end, "gatehost", 80, terms);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.statusLine, c.statusLine);
        EXPECT_EQ(report.location, c.location);
        EXPECT_EQ(report.retryAfter, c.retryAfter);
        // One case in the table is delivered, and its id is written out here. Another delivered
        // case would have to yield the same id, or the table would need a column for it.
        if (c.outcome == Outcome::delivered) {
            EXPECT_EQ(report.messageId, "*****-1");
        }
    }
}

// A plain gate sent to its own page over https: the request, the secret in it, went out in
// the clear, and tls=1 is the cure. Any other redirect is only a redirect.
TEST(AttemptReport, ARedirectToTheGatesOwnPathOverHttpsSaysSetTls) {
    // Follows the location in the message, so the redirect's target stays readable before the
    // advice.
    const std::string hint = "; the gate moved to https: set tls=1";
    const struct {
        const char* name;
        std::string host;
        // Compared with the location's path in full, after its query and fragment are dropped:
        // "/rest/send?psw=x" matches "/rest/send", while "/rest/send/x" does not. A location
        // without a path counts as "/".
        std::string path; // of the request
        bool tls;
        // Scheme and host match in any letter case, and the port is ignored because TLS usually
        // listens on another one. The host must match whole: "gatehost.example" merely starts
        // alike, and in "gatehost@elsewhere" the host is "elsewhere".
        std::string location;
        bool hinted;
    } cases[] = {
        {"the same path", "gatehost", "/rest/send", false, "https://gatehost/rest/send?psw=x",
         true},
        {"any letter case, another port", "gatehost", "/rest/send", false,
         "HTTPS://GateHost:8443/rest/send#top", true},
        {"the root", "gatehost", "/", false, "https://gatehost", true},
        {"an IPv6 address", "::1", "/sms", false, "https://[::1]/sms", true},
        {"another path", "gatehost", "/rest/send", false, "https://gatehost/login", false},
        {"a longer path", "gatehost", "/rest/send", false, "https://gatehost/rest/send/x", false},
        {"another host that starts alike", "gatehost", "/rest/send", false,
         "https://gatehost.example/rest/send", false},
        {"a user before the host", "gatehost", "/rest/send", false,
         "https://gatehost@elsewhere/rest/send", false},
        {"plain http", "gatehost", "/rest/send", false, "http://gatehost/rest/send", false},
        {"a path alone", "gatehost", "/rest/send", false, "/rest/send", false},
        {"a gate over TLS already", "gatehost", "/rest/send", true, "https://gatehost/rest/send",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryTerms terms;
        terms.gateName = "Gate";
        terms.tls = c.tls;
        terms.requestPath = c.path;
        AttemptEnd end;
        end.requestWritten = true;
        end.answer = read("HTTP/1.1 301 Moved Permanently\r\nLocation: " + c.location + "\r\n\r\n");
        // The host is passed bare, as in "::1", and must still match the bracketed form that a URL
        // requires.
        const AttemptReport report = reportAttempt(end, c.host, 80, terms);
        // The hint changes the words and not the outcome: a redirect confirms nothing, even when
        // its cause is known.
        EXPECT_EQ(report.outcome, Outcome::notConfirmed);
        // The full comparison also proves that the hint is absent from the cases that must not
        // have it.
        EXPECT_EQ(report.message, "HTTP/1.1 301 Moved Permanently, to " + c.location +
                                      (c.hinted ? hint : std::string()));
    }
}

// From best to worst the order is delivered, notConfirmed, rejected, notDelivered. The worse one
// is given second in the first check and first in the next, so the result cannot depend on the
// position of the arguments.
TEST(Outcome, TheLeastGoodOfTwoIsTheWorse) {
    EXPECT_EQ(leastGood(Outcome::delivered, Outcome::notConfirmed), Outcome::notConfirmed);
    EXPECT_EQ(leastGood(Outcome::rejected, Outcome::notConfirmed), Outcome::rejected);
    EXPECT_EQ(leastGood(Outcome::delivered, Outcome::delivered), Outcome::delivered);
    EXPECT_EQ(leastGood(Outcome::notDelivered, Outcome::rejected), Outcome::notDelivered);
}

} // namespace
} // namespace telvoro
