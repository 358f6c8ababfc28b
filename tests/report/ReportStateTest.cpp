// What a status answer and a callback say, by a gate's terms: the answers go through the
// socket layer's own reader and report (AnswerReader, reportAttempt), as a poll's do.
#include "report/ReportState.h"

#include "answer/GateAnswer.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

using Next = StatusVerdict::Next;

// A state matches these words whatever its letter case, so delivrd meets DELIVRD. One in neither
// list, such as ENROUTE, is pending. The "1" lets a JSON number match by its text.
ReportTerms kannelTerms() {
    ReportTerms terms;
    terms.delivered = {"delivered", "DELIVRD", "1"};
    terms.failed = {"failed", "undelivered", "expired", "rejected"};
    return terms;
}

// The report of a status request to which `answer` came back whole or as far as it came.
AttemptReport statusAttempt(std::string_view answer, bool written = true) {
    // The reader gets the answer in one piece and is not told whether that is all of it. A test
    // cuts an answer simply by giving fewer bytes than Content-Length announces.
    AnswerReader reader;
    reader.append(answer);
    AttemptEnd end;
    // An attempt that wrote no request also sent no bytes and carries a connect failure. The three
    // are set together so that the report describes one consistent outcome.
    end.requestWritten = written;
    end.bytesSent = written ? 40 : 0;
    end.answer = reader.answer();
    if (!written) {
        // The text is left empty, so the words expected later, "Asynchronous socket error 111",
        // have to come from the failure's other fields.
        end.failure = Failure{.kind = Failure::Kind::connect,
                              .phase = Failure::Phase::connecting,
                              .code = 111,
                              .text = {}};
    }
    DeliveryTerms terms;
    // judgeStatusAnswer is handed the report and not the reader, so the report has to carry the
    // answer for a state to be found in it.
    terms.keepsAnswer = true;
    return reportAttempt(end, "gate.example", 80, terms);
}

// Builds a complete answer. Content-Length is counted from the body, 7 for EXPIRED, so the reader
// can tell where it ends. Each extra header must bring its own \r\n, since Content-Length follows
// directly.
std::string http(std::string_view statusLine, std::string_view body,
                 std::string_view headers = {}) {
    return std::string(statusLine) + "\r\n" + std::string(headers) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// The status line counts before the body: a 404, 503 or 302 whose body says delivered still yields
// no state. Under 200 the state comes from the pointer or, without one, from the first line, and
// the body must be whole: 9 bytes of an announced 50 leave nothing to report. Only the rows with
// Next::report expect a state; the others expect an empty one and the kind pending.
TEST(StatusAnswer, ReadsTheStateOrSaysWhatPollingDoesNext) {
    const struct {
        const char* what;
        std::string answer;
        const char* pointer; // statusjson; nullptr for none
        Next next;
        // As the gate wrote it, trimmed but not recased: delivrd stays delivrd though the term
        // reads DELIVRD.
        const char* state;
        ReportKind kind;
        // Empty when a state was read; the status line where that alone puts the poll off; the
        // program's own words when no state was found or the gate does not know the id.
        const char* message;
    } cases[] = {
        {"the first line, trimmed, in another letter case",
         http("HTTP/1.1 200 OK", " \tdelivrd \r\nmore\r\n"), nullptr, Next::report, "delivrd",
         ReportKind::delivered, ""},
        {"a failed state", http("HTTP/1.1 200 OK", "EXPIRED"), nullptr, Next::report, "EXPIRED",
         ReportKind::failed, ""},
        {"any other state is pending", http("HTTP/1.1 200 OK", "ENROUTE"), nullptr, Next::report,
         "ENROUTE", ReportKind::pending, ""},
        {"a string at the pointer", http("HTTP/1.1 200 OK", R"({"m":[{"s":"Delivered"}]})"),
         "/m/0/s", Next::report, "Delivered", ReportKind::delivered, ""},
        {"a number at the pointer is its JSON text", http("HTTP/1.1 200 OK", R"({"s":1})"), "/s",
         Next::report, "1", ReportKind::delivered, ""},
        {"no JSON", http("HTTP/1.1 200 OK", "delivered"), "/s", Next::nextStep, "",
         ReportKind::pending, "the answer holds no state"},
        {"nothing at the pointer", http("HTTP/1.1 200 OK", R"({"t":1})"), "/s", Next::nextStep, "",
         ReportKind::pending, "the answer holds no state"},
        {"null and objects are no state", http("HTTP/1.1 200 OK", R"({"s":{"a":1}})"), "/s",
         Next::nextStep, "", ReportKind::pending, "the answer holds no state"},
        {"an empty first line", http("HTTP/1.1 200 OK", "\r\ndelivered"), nullptr, Next::nextStep,
         "", ReportKind::pending, "the answer holds no state"},
        {"a body that the gate cut", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\ndelivered",
         nullptr, Next::nextStep, "", ReportKind::pending, "the answer holds no state"},
        {"no HTTP", "delivered\r\n", nullptr, Next::nextStep, "", ReportKind::pending,
         "the answer holds no state"},
        {"a 429 waits for its Retry-After",
         http("HTTP/1.1 429 Too Many Requests", "", "Retry-After: 120\r\n"), nullptr,
         Next::retryAfter, "", ReportKind::pending, "HTTP/1.1 429 Too Many Requests"},
        {"a 408 is tried at the next step", http("HTTP/1.1 408 Request Timeout", ""), nullptr,
         Next::nextStep, "", ReportKind::pending, "HTTP/1.1 408 Request Timeout"},
        {"a 5xx too", http("HTTP/1.1 503 Service Unavailable", "delivered"), nullptr,
         Next::nextStep, "", ReportKind::pending, "HTTP/1.1 503 Service Unavailable"},
        {"a redirect too", http("HTTP/1.1 302 Found", "delivered"), nullptr, Next::nextStep, "",
         ReportKind::pending, "HTTP/1.1 302 Found"},
        {"any other 4xx ends the polling", http("HTTP/1.1 404 Not Found", "delivered"), nullptr,
         Next::stop, "", ReportKind::pending, "the gate does not know id 17"},
        {"a 410 as well", http("HTTP/1.1 410 Gone", ""), nullptr, Next::stop, "",
         ReportKind::pending, "the gate does not know id 17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTerms terms = kannelTerms();
        // A row without a pointer leaves statePointer at its default, and the state is then the
        // body's first line.
        if (c.pointer != nullptr) {
            terms.statePointer = c.pointer;
        }
        const StatusVerdict verdict = judgeStatusAnswer(statusAttempt(c.answer), "17", terms);
        EXPECT_EQ(verdict.next, c.next);
        EXPECT_EQ(verdict.state, c.state);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.message, c.message);
    }
}

TEST(StatusAnswer, AFailureOrSilenceIsTriedAtTheNextStepWithItsOwnWords) {
    // Here no request went out; in the next case it was written and nothing came back. Both lead
    // to the next step, so only the message tells them apart.
    const StatusVerdict refused = judgeStatusAnswer(statusAttempt("", false), "17", kannelTerms());
    EXPECT_EQ(refused.next, Next::nextStep);
    EXPECT_EQ(refused.message, "Asynchronous socket error 111");
    const StatusVerdict silent = judgeStatusAnswer(statusAttempt(""), "17", kannelTerms());
    EXPECT_EQ(silent.next, Next::nextStep);
    EXPECT_EQ(silent.message, "no answer");
    // a 429's Retry-After reaches the poller as the report keeps it
    const StatusVerdict busy =
        judgeStatusAnswer(statusAttempt(http("HTTP/1.1 429 Slow down", "", "Retry-After: 7\r\n")),
                          "17", kannelTerms());
    // Compared as text, as the header had it: HTTP allows a date there as well as a number of
    // seconds.
    EXPECT_EQ(busy.retryAfter, "7");
}

// The ESC byte turns into the four visible characters \x1B, while the printable rest of the id
// stays as it is.
TEST(StatusAnswer, AnIdOutsidePrintableAsciiIsEscapedInTheStop) {
    const StatusVerdict verdict = judgeStatusAnswer(
        statusAttempt(http("HTTP/1.1 404 Not Found", "")), "a\x1B[2J", kannelTerms());
    EXPECT_EQ(verdict.message, "the gate does not know id a\\x1B[2J");
}

// One setting picks the source: a field beginning with / is a pointer into the JSON body, any
// other name is a form field, and an empty one means the body's first line, trimmed.
TEST(CallbackState, ReadsTheFieldThePointerOrTheFirstLine) {
    // type stands twice with different values, so the expected 8 shows that the first one counts.
    const Callback kannel{{{"type", "8"}, {"type", "1"}, {"empty", ""}}, ""};
    const Callback json{{}, R"({"report":{"state":"DELIVRD"}})"};
    const Callback line{{}, "  delivered \r\n"};
    const struct {
        const char* what;
        const Callback& callback;
        const char* field;
        std::optional<std::string> state;
    } cases[] = {
        {"a field's first value", kannel, "type", "8"},
        {"a field the callback lacks", kannel, "status", std::nullopt},
        {"an empty field is no state", kannel, "empty", std::nullopt},
        {"a pointer into the body", json, "/report/state", "DELIVRD"},
        {"a pointer into a body that is no JSON", line, "/state", std::nullopt},
        {"the body's first line without a field", line, "", "delivered"},
        {"no body and no field", kannel, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only field is set: the state comes back as text, and no list of delivered or failed
        // words takes part.
        ReportTerms terms;
        terms.field = c.field;
        EXPECT_EQ(callbackState(c.callback, terms), c.state);
    }
}

// Each kind must survive the trip to its name and back. Unlike a gate's states, these names match
// only in their exact letter case. A new kind has to be added to the loop's list by hand.
TEST(ReportKind, NamesAreTheRecordsAndReadBack) {
    for (const ReportKind kind : {ReportKind::delivered, ReportKind::failed, ReportKind::pending}) {
        EXPECT_EQ(reportKindNamed(reportName(kind)), kind);
    }
    EXPECT_EQ(reportName(ReportKind::failed), "failed");
    EXPECT_EQ(reportKindNamed("Delivered"), std::nullopt);
}

} // namespace
} // namespace telvoro
