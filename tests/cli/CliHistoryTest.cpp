// telvoro-cli history: the record of what was sent, as a table or as its own lines.

#include "CliTestSupport.h"
#include "TempDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::testing {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Three records of two numbers and a line torn by a crash, in UTC, read in UTC.
class CliHistory : public ::testing::Test {
protected:
    // XDG_STATE_HOME points the program at this directory, so the log of whoever runs the tests is
    // not read. TZ must stay the last entry, because a test changes the zone through
    // environment.back(). The torn line goes second, which is the line number the warning is
    // expected to give.
    CliHistory() {
        std::filesystem::create_directories(m_state.path() / "telvoro");
        m_state.write("telvoro/sent.log", std::string(kDelivered) + "\n" + kTorn + "\n" +
                                              kRejected + "\n" + kUnconfirmed + "\n");
        m_program.environment = {{"XDG_STATE_HOME", m_state.path().string()}, {"TZ", "UTC"}};
    }
    CliResult history(Args more = {}) {
        Args args{"history"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args, {}, m_program);
    }
    [[nodiscard]] std::string logPath() const {
        return (m_state.path() / "telvoro/sent.log").string();
    }

    static constexpr const char* kDelivered =
        R"({"time":"2026-12-20T14:31:05Z","number":"89021234567","operator":"Northwind Mobile",)"
        R"("gate":"Northwind Web","server":"127.0.0.1:8125","outcome":"delivered",)"
        R"("status":"HTTP/1.1 200 OK","error":"","text":"Hi"})";
    static constexpr const char* kTorn = R"({"time":"2026-12-20T14:32:00Z","numb)";
    static constexpr const char* kRejected =
        R"({"time":"2026-12-20T14:33:00Z","number":"89110000000","name":"Анна",)"
        R"("operator":"","gate":"Шлюз","server":"gate.example:80","outcome":"rejected",)"
        R"("status":"HTTP/1.1 403 Forbidden","id":"m-17",)"
        R"("error":"Gate Шлюз answered \"HTTP/1.1 403 Forbidden\""})";
    static constexpr const char* kUnconfirmed =
        R"({"time":"2026-12-21T09:05:59Z","number":"89021234567","operator":"Northwind Mobile",)"
        R"("gate":"Northwind Web","server":"127.0.0.1:8125","outcome":"unconfirmed",)"
        R"("status":"","error":"no answer\u001b[2J"})";

    TempDirectory m_state;
    CliProgram m_program;
};

TEST_F(CliHistory, PrintsATableNewestLastAndNamesTheLineItSkips) {
    const CliResult result = history();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        result.out,
        "2026-12-20 14:31  89021234567         Northwind Web  sent           HTTP/1.1 200 OK\n"
        "2026-12-20 14:33  89110000000 (Анна)  Шлюз           rejected       Gate Шлюз answered "
        "\"HTTP/1.1 403 Forbidden\", id m-17\n"
        "2026-12-21 09:05  89021234567         Northwind Web  not confirmed  no "
        "answer\\x1B[2J\n");
    EXPECT_EQ(result.err, logPath() + ": line 2 is no record, skipped\n");
}

TEST_F(CliHistory, TakesTheLastRecordsOfANumberAndTheLinesAsTheyStand) {
    const CliResult last = history({"--last", "1", "--number", "89021234567", "--json"});
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.out, std::string(kUnconfirmed) + "\n");
    // The torn line is left out here as well.
    const CliResult all = history({"--json"});
    EXPECT_EQ(all.out, std::string(kDelivered) + "\n" + kRejected + "\n" + kUnconfirmed + "\n");
    // Numbers are compared whole: 89021234567 contains a 1 but does not match it, and finding
    // nothing is no failure.
    const CliResult none = history({"--number", "1"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");

    // the local time of the reader
    m_program.environment.back().second = "Europe/Moscow";
    // 09:05 UTC is 12:05 in Moscow, three hours ahead.
    EXPECT_TRUE(history({"--last", "1"}).out.starts_with("2026-12-21 12:05  "));
}

// A run that a kill cut short (tests/history/fixtures/run.log): each attempt one line, the
// request under way at the kill as started, the run's first line and a line of a kind of a
// later version skipped without a word; streamed whole or read from the end alike.
TEST_F(CliHistory, ARunsLinesAreOneLineAnAttemptAndARequestUnderWayShowsAsStarted) {
    std::filesystem::copy_file(TELVORO_HISTORY_FIXTURES "/run.log", logPath(),
                               std::filesystem::copy_options::overwrite_existing);
    const CliResult result = history();
    EXPECT_EQ(result.err, "");
    const std::string table =
        "2027-01-01 10:59  89010000000  Old     sent           HTTP/1.0 200 OK\n"
        "2027-01-01 11:00  89020000001  First   not delivered  Asynchronous socket error 111\n"
        "2027-01-01 11:00  89020000001  Second  started\n"
        "2027-01-01 11:00  89020000002  First   rejected       Gate First answered \"HTTP/1.0 403 "
        "Forbidden\"\n"
        "2027-01-01 11:00  89020000003  First   not confirmed  no answer within 30 s\n"
        "2027-01-01 11:00  89020000004  First   sent           HTTP/1.0 200 OK\n"
        "2027-01-01 11:00  89020000005          not delivered  No operator's prefix matches the "
        "number\n";
    EXPECT_EQ(result.out, table);
    EXPECT_EQ(history({"--last", "7"}).out, table);
    EXPECT_EQ(linesOf(history({"--json"}).out).size(), 7U);
    // the started note that its outcome answered stays out of the record's own lines too
    const auto failedOver = linesOf(history({"--number", "89020000001", "--json"}).out);
    ASSERT_EQ(failedOver.size(), 2U);
    EXPECT_NE(failedOver[0].find("\"outcome\":\"undelivered\""), std::string::npos);
    EXPECT_TRUE(failedOver[1].starts_with("{\"kind\":\"started\"")) << failedOver[1];
    EXPECT_NE(failedOver[1].find("\"request\":3"), std::string::npos);
}

// Reports follow their attempts, tied by the gate and the id or by the token's hash; a line
// of a kind that this reader does not know is passed over without a word.
TEST_F(CliHistory, ShowsEachAttemptWithItsLatestReportAndPrintsTheReportLines) {
    const std::string taken =
        R"({"time":"2026-12-22T10:00:00Z","number":"89021234567","operator":"",)"
        R"("gate":"Northwind JSON","server":"127.0.0.1:8125","outcome":"delivered",)"
        R"("status":"HTTP/1.1 200 OK","id":"17","error":""})";
    const std::string called =
        R"({"time":"2026-12-22T10:01:00Z","number":"89110000000","operator":"",)"
        R"("gate":"Kannel","server":"127.0.0.1:13013","outcome":"delivered",)"
        R"("status":"HTTP/1.1 202 Accepted","error":"","tokenhash":"ab12"})";
    const std::string pending =
        R"({"kind":"report","time":"2026-12-22T10:00:05Z","report":"pending","state":"ENROUTE",)"
        R"("gate":"Northwind JSON","id":"17","number":"89021234567"})";
    const std::string otherGate =
        R"({"kind":"report","time":"2026-12-22T10:00:06Z","report":"failed","state":"x",)"
        R"("gate":"Other","id":"17","number":"89021234567"})";
    const std::string unknownKind = R"({"kind":"run","time":"2026-12-22T10:00:07Z"})";
    const std::string byToken =
        R"({"kind":"report","time":"2026-12-22T10:02:09Z","report":"failed","state":"16",)"
        R"("gate":"Kannel","tokenhash":"ab12","number":"89110000000"})";
    const std::string delivered =
        R"({"kind":"report","time":"2026-12-22T10:32:00Z","report":"delivered",)"
        R"("state":"DELIVRD","gate":"Northwind JSON","id":"17","number":"89021234567"})";
    m_state.write("telvoro/sent.log", taken + "\n" + pending + "\n" + otherGate + "\n" +
                                          unknownKind + "\n" + called + "\n" + byToken + "\n" +
                                          delivered + "\n");
    for (const Args& args : {Args{}, Args{"--last", "2"}}) {
        const CliResult table = history(args);
        EXPECT_EQ(table.out, "2026-12-22 10:00  89021234567  Northwind JSON  sent · delivered "
                             "10:32 (DELIVRD)  HTTP/1.1 200 OK, id 17\n"
                             "2026-12-22 10:01  89110000000  Kannel          sent · failed 10:02 "
                             "(16)          HTTP/1.1 202 Accepted\n");
        EXPECT_EQ(table.err, "");
    }
    // --last counts attempts, and the reports of the attempts it keeps come with them
    const CliResult last = history({"--last", "1", "--json"});
    EXPECT_EQ(last.out, called + "\n" + byToken + "\n");
    const CliResult all = history({"--json", "--number", "89021234567"});
    EXPECT_EQ(all.out, taken + "\n" + pending + "\n" + delivered + "\n");
}

TEST_F(CliHistory, NoRecordYetIsNothingToPrint) {
    // Only the log goes; its directory stays.
    std::filesystem::remove(logPath());
    const CliResult result = history();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace telvoro::testing
