// telvoro-cli send --wait and telvoro-cli reports as a user runs them, against loopback
// gates that answer a send and then its status requests, and callbacks to the listener. A
// poll comes 2 s after its send, so these tests take seconds, never the schedule's minutes
// (the watch's own tests move a clock instead).

#include "CliTestSupport.h"
#include "ListenerClient.h"
#include "LoopbackPorts.h"
#include "TempDirectory.h"
#include "history/SentRecord.h"
#include "report/ReportToken.h"

#include <arpa/inet.h>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

// The length is counted from the body, so the two agree for any text: {"id": 17} gives 10, DELIVRD
// gives 7.
std::string http(std::string_view body) {
    return "HTTP/1.0 200 OK\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body);
}

// A gate that gives id 17 for the message, then answers each status request with `state`.
std::string pollingGate(std::uint16_t port) {
    // messageid=/id picks 17 out of the answer {"id": 17}, and the status request then goes to
    // /status/17. A state that is neither DELIVRD nor EXPIRED settles nothing, so the watch goes
    // on.
    return "[Poll]\nhost=127.0.0.1\nport=" + std::to_string(port) +
           "\npath=/send\nnumberfield=phone\ntextfield=text\nmessageid=/id\n"
           "statuspath=/status/{id}\nstatusdelivered=DELIVRD\nstatusfailed=EXPIRED\n";
}

std::vector<nlohmann::json> recordOf(const TempDirectory& state) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(readFile((state.path() / "telvoro/sent.log").string()));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// `state` is the body of the gate's status answers, `wait` the seconds given to --wait, `status`
// the expected exit status and `line` the beginning of the last line printed.
struct WaitCase {
    const char* what;
    const char* state;
    const char* wait;
    int status;
    const char* line;
};

// The send's own line, then the report's; the exit status the least good of the two.
TEST(CliSendWait, TellsTheReportAndExitsWithTheLeastGoodOfTheSendAndTheReport) {
    // ENROUTE is in neither of the gate's status lists, so the third case can only end by its time
    // limit. Its 3 s keep the test short, while the 10 s of the others leave ample room after the
    // first poll at 2 s.
    const WaitCase cases[] = {
        {"delivered to the phone", "DELIVRD", "10", 0, "89021234567: delivered to the phone "},
        {"not delivered", "EXPIRED", "10", 1, "89021234567: not delivered: EXPIRED"},
        {"no final report when the time is up", "ENROUTE", "3", 3,
         "89021234567: no final report yet"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The first connection, the send, gets the id; the later ones, the status requests, get
        // the state.
        LoopbackGate gate(
            GateBehaviour{.answer = http(c.state), .firstAnswers = {http(R"({"id": 17})")}});
        // New directories in each case, so that record[0] is this case's own send and not one left
        // by the case before.
        const TempDirectory catalogues;
        const TempDirectory state;
        catalogues.write("opsoses.ini", "");
        catalogues.write("gates.ini", pollingGate(gate.port()));
        CliProgram program;
        program.environment = {{"XDG_STATE_HOME", state.path().string()}};
        const CliResult result = runCli(
            withCatalogues(catalogues.path(), {"send", "--gate", "Poll", "--phone", "89021234567",
                                               "--text", "Hi", "--wait", c.wait}),
            {}, program);
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto lines = [&] {
            std::vector<std::string> all;
            std::istringstream in(result.out);
            for (std::string line; std::getline(in, line);) {
                all.push_back(line);
            }
            return all;
        }();
        // The first line belongs to the send and the last to the report. Only these two are looked
        // at, so lines between them would not fail the test.
        ASSERT_GE(lines.size(), 2U) << result.out;
        EXPECT_TRUE(lines.front().ends_with(": HTTP/1.0 200 OK, id 17")) << lines.front();
        EXPECT_TRUE(lines.back().starts_with(c.line)) << lines.back();
        EXPECT_EQ(result.err, "");
        const auto record = recordOf(state);
        ASSERT_GE(record.size(), 1U);
        EXPECT_EQ(record[0]["id"], "17");
        // A final state adds exactly one report to the send's line, which makes 2. Without one the
        // size is left open, and only the send's line is checked.
        if (c.status != 3) {
            ASSERT_EQ(record.size(), 2U);
            EXPECT_EQ(record[1]["kind"], "report");
            EXPECT_EQ(record[1]["state"], c.state);
            EXPECT_EQ(record[1]["gate"], "Poll");
            EXPECT_EQ(record[1]["id"], "17");
        }
        const auto requests = gate.connections();
        // The send is requests[0] and the first poll requests[1]. The timed-out case requires only
        // the send, so it does not depend on how many polls fitted into its 3 s.
        ASSERT_GE(requests.size(), c.status == 3 ? 1U : 2U);
        if (c.status != 3) {
            EXPECT_TRUE(requests[1].received.starts_with("GET /status/17 HTTP/1.0\r\n"));
        }
    }
}

// A send that asks a gate to call back needs its listener before it sends anything.
TEST(CliSendWait, APortInUseFailsTheSendBeforeAnythingIsSent) {
    LoopbackGate gate;
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one at bind; getsockname below tells
    // which. The socket stays open and listening until runCli has returned, so the program cannot
    // get the port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(taken, 1);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string listen = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const TempDirectory catalogues;
    catalogues.write("opsoses.ini", "");
    // The {reporturl} in the path is what makes this send need a listener; the port is that of a
    // live gate, so a request sent too early would find someone to take it.
    catalogues.write("gates.ini", "[Kannel]\nhost=127.0.0.1\nport=" + std::to_string(gate.port()) +
                                      "\nmethod=GET\npath=/cgi-bin/sendsms?dlr-url={reporturl}\n"
                                      "numberfield=to\ntextfield=text\n");
    // This run gets no state directory of its own, so --no-log keeps it out of the user's record.
    const CliResult result = runCli(
        withCatalogues(catalogues.path(), {"send", "--gate", "Kannel", "--phone", "1", "--text",
                                           "Hi", "--wait", "5", "--listen", listen, "--no-log"}));
    ::close(taken);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Can't listen at " + listen + ": Address already in use\n");
    EXPECT_EQ(result.out, "");
    // The refusal came before any exchange with the gate, not after a message that was already on
    // its way.
    EXPECT_EQ(gate.ended(), 0U);
}

// `reports` takes the record's attempts that wait for a report, answers their callbacks,
// records each change, and ends at SIGTERM; a forged token changes nothing.
TEST(CliReports, TakesTheCallbacksOfTheRecordsAttemptsUntilStopped) {
    const TempDirectory catalogues;
    const TempDirectory state;
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini",
                     "[Kannel]\nhost=127.0.0.1\nport=13013\nmethod=GET\n"
                     "path=/cgi-bin/sendsms?dlr-url={reporturl}\nreportsuffix=?type=%d\n"
                     "reportfield=type\nstatusdelivered=1\nstatusfailed=2,16\n");
    // The record gets only the hash, while the callback's address carries the token itself, so the
    // program has to match one to the other.
    const ReportToken token = newReportToken();
    std::filesystem::create_directories(state.path() / "telvoro");
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // An attempt as a finished send leaves it: "delivered" is the outcome at the gate, and no
    // report line follows, so `reports` still waits for this message. The ordered_json type keeps
    // the keys in the order written here, where plain json would sort them.
    nlohmann::ordered_json attempt = {{"time", recordTime(now)},
                                      {"number", "89110000000"},
                                      {"operator", ""},
                                      {"gate", "Kannel"},
                                      {"server", "127.0.0.1:13013"},
                                      {"outcome", "delivered"},
                                      {"status", "HTTP/1.1 202 Accepted"},
                                      {"error", ""},
                                      {"tokenhash", token.hash}};
    state.write("telvoro/sent.log", attempt.dump() + "\n");
    const std::uint16_t port = freePort();
    CliProgram program;
    program.environment = {{"XDG_STATE_HOME", state.path().string()}, {"TZ", "UTC"}};
    // RunningCli and not runCli, because `reports` goes on until it is stopped and the test must
    // make its calls in the meantime.
    RunningCli running(withCatalogues(catalogues.path(),
                                      {"reports", "--listen", "127.0.0.1:" + std::to_string(port)}),
                       {}, program);
    // An open port shows that the program is ready for callbacks. The wait also ends early, and
    // fails, if the program has already exited.
    ASSERT_TRUE(running.readUntil([&] { return listensAt(port); }));
    // The exchange runs beside the test and hands over its answer through a future. Polling that
    // future with a wait of 0 s inside readUntil keeps the program's output being read until the
    // answer is there.
    const auto call = [&](const std::string& target) {
        auto answer = exchange(port, "GET " + target + " HTTP/1.0\r\n\r\n");
        EXPECT_TRUE(running.readUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return statusLineOf(answer.get());
    };
    // Each call returns only with its answer, so the callbacks reach the program one after
    // another: 8 is pending, the unknown token is refused although its type says delivered, and 1
    // is the delivery. The lines and records checked below rely on this order.
    EXPECT_EQ(call("/r/" + token.token + "?type=8"), "HTTP/1.1 200 OK");
    EXPECT_EQ(call("/r/" + newReportToken().token + "?type=1"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(call("/r/" + token.token + "?type=1"), "HTTP/1.1 200 OK");
    running.signal(SIGTERM);
    const CliResult result = running.wait();
    // Status 0 means that the program handled SIGTERM and ended by itself; dying of the signal
    // would give -1.
    EXPECT_EQ(result.status, 0);
    std::istringstream out(result.out);
    std::string pending;
    std::string delivered;
    // If a line is missing, getline leaves its string empty and the starts_with checks below fail.
    std::getline(out, pending);
    std::getline(out, delivered);
    EXPECT_TRUE(pending.starts_with("89110000000: pending ")) << result.out;
    EXPECT_TRUE(pending.ends_with(" (8)")) << result.out;
    EXPECT_TRUE(delivered.starts_with("89110000000: delivered to the phone ")) << result.out;
    // The whole text is compared, so nothing else may appear among the errors; the 1 is the single
    // attempt written into the record above.
    EXPECT_EQ(result.err, "Listening at 127.0.0.1:" + std::to_string(port) +
                              ", for the reports of 1 message\n");
    const auto record = recordOf(state);
    // The attempt written above, then one line for each accepted callback: 1 + 2 = 3. The refused
    // token left none.
    ASSERT_EQ(record.size(), 3U);
    EXPECT_EQ(record[1]["report"], "pending");
    EXPECT_EQ(record[2]["report"], "delivered");
    EXPECT_EQ(record[2]["tokenhash"], token.hash);
    EXPECT_EQ(readFile((state.path() / "telvoro/sent.log").string()).find(token.token),
              std::string::npos)
        << "the record keeps the token's hash alone";
}

} // namespace
} // namespace telvoro::testing
