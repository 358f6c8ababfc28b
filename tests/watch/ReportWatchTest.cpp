// The watch against loopback gates whose states change from one status request to the
// next, on a clock that the test moves, so that no test waits for the schedule; and the
// callbacks through its listener, a record that no longer holds the attempt, and the
// attempts it takes from the record.

#include "watch/ReportWatch.h"

#include "EventLoopWait.h"
#include "ListenerClient.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"
#include "TestClock.h"
#include "history/SentLog.h"
#include "report/ReportToken.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro {
namespace {

using namespace std::chrono_literals;
using testing::exchange;
using testing::GateBehaviour;
using testing::LoopbackGate;
using testing::statusLineOf;
using testing::TestClock;
using testing::waitFor;

// Each of `headers` must end with its own line break, as in "Retry-After: 100\r\n", because they
// are pasted straight in front of Content-length.
std::string answer(std::string_view statusLine, std::string_view body,
                   std::string_view headers = {}) {
    return std::string(statusLine) + "\r\n" + std::string(headers) +
           "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

class NoSecrets final : public SecretSource {
public:
    // The same fixed text for each gateway, so the watch never depends on a real store of secrets.
    std::string secretOf(const Gateway&) override { return "s3cret"; }
};

// What the watch told.
class Told final : public ReportObserver {
public:
    void reported(const AwaitedReport& attempt, const ReportRecord& report) override {
        reports.push_back(report);
        // The state as it stood before this report, copied at the time of the call; entry i
        // belongs to entry i of `reports`.
        before.push_back(attempt.state);
    }
    void problem(const AwaitedReport&, const std::string& message) override {
        problems.push_back(message);
    }
    // One text for each report, such as "pending ENROUTE", so that a test compares kind, state and
    // order in one go.
    [[nodiscard]] std::vector<std::string> states() const {
        std::vector<std::string> all;
        for (const ReportRecord& report : reports) {
            all.push_back(report.report + " " + report.state);
        }
        return all;
    }
    std::vector<ReportRecord> reports;
    std::vector<std::string> before;
    std::vector<std::string> problems;
};

// A polling gate and a Kannel-style gate that calls back, on loopback.
class Watch : public ::testing::Test {
protected:
    // The gate is already listening when the table is filled, since its port goes into the
    // records.
    explicit Watch(GateBehaviour behaviour = {}) : m_gate(std::move(behaviour)) {
        Gateway& polled = m_gates.records[0];
        polled.name = "Poll";
        polled.host = "127.0.0.1";
        polled.port = m_gate.port();
        polled.referer = "x";
        polled.method = "POST";
        polled.path = "/send";
        polled.statusmethod = "GET";
        polled.statuspath = "/status?id={id}";
        polled.messageid = "/id";
        polled.statusdelivered = "DELIVRD";
        polled.statusfailed = "EXPIRED,UNDELIV";
        // A day, in seconds: the test that reads the record counts on an attempt 90000 s old being
        // past it.
        polled.statusfor = 86400;
        polled.timeout = 5;
        Gateway& kannel = m_gates.records[1];
        // The copy comes first and the differences after it; a field set before this line would be
        // overwritten. With no statuspath this gate isn't polled, and its state comes from the
        // field `type` of a callback.
        kannel = polled;
        kannel.name = "Kannel";
        kannel.statuspath = "";
        kannel.reportfield = "type";
        kannel.statusdelivered = "1";
        // A list with commas: either value means failed, "1" means delivered, and another value,
        // such as the 8 that the tests send, stays pending.
        kannel.statusfailed = "2,16";
        m_gates.count = 2;
    }

    std::unique_ptr<ReportWatch> makeWatch(std::size_t parallel = 4,
                                           std::optional<std::string> record = std::nullopt) {
        WatchPlan plan;
        // The plan only points at the fixture's table, so a test changes m_gates before it calls
        // makeWatch.
        plan.gateways = &m_gates;
        plan.parallel = parallel;
        plan.recordPath = std::move(record);
        return std::make_unique<ReportWatch>(plan, m_secrets, m_told, &m_clock);
    }

    // The time of sending is the clock's at the moment of the call, in whole seconds, so a call
    // after the clock has moved gives a later one.
    [[nodiscard]] AwaitedReport polledAttempt(const char* id = "17") const {
        AwaitedReport attempt;
        attempt.gate = "Poll";
        attempt.id = id;
        attempt.number = "89021234567";
        attempt.sent = std::chrono::floor<std::chrono::seconds>(m_clock.date());
        return attempt;
    }

    // Moves the clock to `offset` after the start and waits for the gate to have seen
    // `connections` in all.
    void pollAt(std::chrono::seconds offset, std::size_t connections) {
        // The clock moves by a difference, not to a time: after pollAt(2s), pollAt(5s) advances it
        // by 3 s. Offsets must therefore rise from call to call within a test.
        m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(
            offset - (m_clock.now() - m_start)));
        // The gate counts connections over the whole test, so the number expected is the total so
        // far. A failed ASSERT leaves only pollAt, and the test itself goes on.
        ASSERT_TRUE(waitFor([&] { return m_gate.ended() >= connections; }))
            << "the poll at " << offset.count() << " s";
        // its answer judged
        QCoreApplication::processEvents();
        // The gate may be done before the watch has read the answer. The next poll is planned only
        // then, so moving the clock earlier could pass it by; a ring that is set, or nothing left
        // to await, shows that the watch has finished.
        ASSERT_TRUE(
            waitFor([&] { return m_clock.ringsIn().has_value() || m_watch->awaiting() == 0; }));
    }

    TestClock m_clock;
    // Initialised from m_clock, so it must stay declared after it.
    RunClock::TimePoint m_start = m_clock.now();
    LoopbackGate m_gate;
    GatewayTable m_gates;
    NoSecrets m_secrets;
    Told m_told;
    // Declared last so that it is destroyed first: it works with the clock, the secrets, the
    // observer and the gateway table above.
    std::unique_ptr<ReportWatch> m_watch;
};

class PendingThenDelivered : public Watch {
protected:
    // The first two polls get ENROUTE and later ones DELIVRD, whose line break must not become
    // part of the state.
    PendingThenDelivered()
        : Watch(GateBehaviour{.answer = answer("HTTP/1.0 200 OK", "DELIVRD\r\n"),
                              .firstAnswers = {answer("HTTP/1.0 200 OK", "ENROUTE"),
                                               answer("HTTP/1.0 200 OK", "ENROUTE")}}) {}
};

TEST_F(PendingThenDelivered, PollsTwoFiveAndFifteenSecondsAfterAndTellsEachChangeOnce) {
    m_watch = makeWatch();
    bool settled = false;
    // Connected before the attempt is handed over, so the signal can't be missed.
    QObject::connect(m_watch.get(), &ReportWatch::settled, [&] { settled = true; });
    ASSERT_TRUE(m_watch->await(polledAttempt()));
    EXPECT_FALSE(m_watch->await(polledAttempt())) << "an attempt is awaited once";
    QCoreApplication::processEvents();
    ASSERT_EQ(m_clock.ringsIn(), 2000ms);
    pollAt(2s, 1);
    EXPECT_EQ(m_told.states(), (std::vector<std::string>{"pending ENROUTE"}));
    // The steps count from the sending, not from the last poll: at 2 s the next one, at 5 s, is 3
    // s away.
    EXPECT_EQ(m_clock.ringsIn(), 3000ms);
    pollAt(5s, 2);
    EXPECT_EQ(m_told.states().size(), 1U) << "the same state again is no report";
    pollAt(15s, 3);
    EXPECT_EQ(m_told.states(), (std::vector<std::string>{"pending ENROUTE", "delivered DELIVRD"}));
    // The first report finds no earlier state, the second finds the ENROUTE that the first one
    // left.
    EXPECT_EQ(m_told.before, (std::vector<std::string>{"", "ENROUTE"}));
    EXPECT_TRUE(settled);
    EXPECT_EQ(m_watch->awaiting(), 0U);
    EXPECT_TRUE(m_watch->withoutFinalReport().empty());
    const ReportRecord& last = m_told.reports.back();
    EXPECT_EQ(last.gate, "Poll");
    EXPECT_EQ(last.id, "17");
    EXPECT_EQ(last.number, "89021234567");
    // polledAttempt() is called anew here, so its `sent` is the clock's date after the last poll,
    // not that of the attempt awaited at the start.
    EXPECT_EQ(last.time, polledAttempt().sent) << "the time of the report is the clock's";
    const auto requests = m_gate.connections();
    ASSERT_EQ(requests.size(), 3U);
    // The id has taken the place of {id} in statuspath.
    EXPECT_EQ(requests[0].received, "GET /status?id=17 HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(m_told.problems.empty());
}

class ThrottledThenUnknown : public Watch {
protected:
    // The answers are used up in order: two without a state, a 429, a 503, and from the fifth poll
    // on the 404.
    ThrottledThenUnknown()
        : Watch(GateBehaviour{
              .answer = answer("HTTP/1.0 404 Not Found", ""),
              .firstAnswers = {answer("HTTP/1.0 200 OK", R"({"other": 1})"),
                               answer("HTTP/1.0 200 OK", R"({"other": 1})"),
                               answer("HTTP/1.0 429 Too Many Requests", "", "Retry-After: 100\r\n"),
                               answer("HTTP/1.0 503 Service Unavailable", "")}}) {
        // Set here because the base constructor has filled the table by now and the watch is not
        // made yet. The JSON answers have no member at this pointer, so no state is found in them.
        m_gates.records[0].statusjson = "/state";
    }
};

// No state twice is said once; a 429 waits for its Retry-After past the next steps; a 5xx
// tries again at the next step; a 404 ends the polling.
TEST_F(ThrottledThenUnknown, WaitsForRetryAfterAndStopsAtAGateThatDoesNotKnowTheId) {
    m_watch = makeWatch();
    ASSERT_TRUE(m_watch->await(polledAttempt()));
    QCoreApplication::processEvents();
    pollAt(2s, 1);
    pollAt(5s, 2);
    // Two polls got the same useless answer, yet there is one problem.
    EXPECT_EQ(m_told.problems, (std::vector<std::string>{"the answer holds no state"}));
    pollAt(15s, 3);
    // 15 s and 100 s make 115 s, so the steps before that are skipped.
    EXPECT_EQ(m_clock.ringsIn(), 100'000ms) << "not at 30 s: the Retry-After of 100 s from 15 s";
    pollAt(115s, 4);
    EXPECT_EQ(m_clock.ringsIn(), 5'000ms) << "a 503 is asked again at the next step, 120 s";
    pollAt(120s, 5);
    EXPECT_EQ(m_told.problems, (std::vector<std::string>{"the answer holds no state",
                                                         "HTTP/1.0 429 Too Many Requests",
                                                         "HTTP/1.0 503 Service Unavailable",
                                                         "the gate does not know id 17"}));
    EXPECT_EQ(m_watch->awaiting(), 0U);
    // The gate's 404 ends the polling but is no report, so the attempt still counts as one without
    // a final report.
    EXPECT_EQ(m_watch->withoutFinalReport().size(), 1U);
    EXPECT_TRUE(m_told.reports.empty());
    EXPECT_EQ(m_clock.ringsIn(), std::nullopt) << "nothing more is asked";
}

// A port that accepts connections and holds them, unanswered, counting them.
class HoldingPort {
public:
    HoldingPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the system picks one at the bind, and getsockname below reads
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last in the constructor, when the listening socket is ready for it.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd wait{m_listener, POLLIN, 0};
                // Waits at most 20 ms at a time, so the thread soon sees m_stop; a plain blocking
                // accept would keep the destructor waiting in join for a client that never comes.
                if (::poll(&wait, 1, 20) > 0) {
                    const int accepted = ::accept(m_listener, nullptr, nullptr);
                    // Locked only after the accept, so that accepted() never waits for a
                    // connection.
                    std::lock_guard lock(m_mutex);
                    m_held.push_back(accepted);
                }
            }
        });
    }
    ~HoldingPort() {
        // Stop and join come before the closing: after them no other thread uses the descriptors,
        // and m_held can be read without the lock.
        m_stop = true;
        m_thread.join();
        for (const int each : m_held) {
            ::close(each);
        }
        ::close(m_listener);
    }
    // The object owns its descriptors and a thread that uses `this`, so it can't be copied.
    HoldingPort(const HoldingPort&) = delete;
    HoldingPort& operator=(const HoldingPort&) = delete;
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    [[nodiscard]] std::size_t accepted() {
        std::lock_guard lock(m_mutex);
        return m_held.size();
    }

private:
    int m_listener = -1;
    std::uint16_t m_port = 0;
    // Written by the destructor's thread and read by the accepting one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<int> m_held;
    std::thread m_thread;
};

TEST_F(Watch, NeverAsksMoreAtOnceThanItsParallel) {
    HoldingPort holding;
    // The polled gate now leads to the port that never answers; this has to happen before the
    // watch is made.
    m_gates.records[0].port = holding.port();
    m_gates.records[0].timeout = 1;
    m_watch = makeWatch(2);
    for (const char* id : {"1", "2", "3", "4", "5"}) {
        // All five are sent at the same moment and so fall due together at 2 s, which makes the
        // limit of two the only thing that holds three of them back.
        ASSERT_TRUE(m_watch->await(polledAttempt(id)));
    }
    QCoreApplication::processEvents();
    m_clock.advance(2000ms);
    ASSERT_TRUE(waitFor([&] { return holding.accepted() == 2; }));
    // a while for any third that would come
    std::this_thread::sleep_for(300ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(holding.accepted(), 2U);
    // each ends when its second of timeout has passed, and the next take their places
    ASSERT_TRUE(waitFor([&] { return holding.accepted() == 4; }));
    // Only the first is compared, as more timeouts may have been told by now.
    EXPECT_EQ(m_told.problems.front(), "no answer within 1 s");
}

class Callbacks : public Watch {
protected:
    void SetUp() override {
        m_token = newReportToken();
        AwaitedReport attempt;
        attempt.gate = "Kannel";
        // The attempt carries only the hash; the token itself appears just in the address that is
        // called. There is no id, as this gate isn't polled.
        attempt.tokenHash = m_token.hash;
        attempt.number = "89110000000";
        attempt.sent = std::chrono::floor<std::chrono::seconds>(m_clock.date());
        m_attempt = attempt;
    }
    // An empty `token` stands for the fixture's own. The watch must be listening already, because
    // the port is asked of it here.
    std::string call(const std::string& query, const std::string& token = {}) {
        auto reply =
            exchange(m_watch->listeningPort(), "GET /r/" + (token.empty() ? m_token.token : token) +
                                                   query + " HTTP/1.0\r\n\r\n");
        // The watch answers from this thread's event loop, so the reply is awaited with the loop
        // running and fetched only when it is there.
        EXPECT_TRUE(waitFor([&] { return reply.wait_for(0s) == std::future_status::ready; }));
        return statusLineOf(reply.get());
    }
    ReportToken m_token;
    AwaitedReport m_attempt;
};

TEST_F(Callbacks, AKnownTokenReportsEachChangeAndAForgedOrReplayedOneChangesNothing) {
    m_watch = makeWatch();
    m_watch->listen({"127.0.0.1", 0});
    ASSERT_TRUE(m_watch->await(m_attempt));
    EXPECT_EQ(call("?type=8"), "HTTP/1.1 200 OK");
    // A repeat is still answered 200, but as the state hasn't changed, the observer isn't told
    // again.
    EXPECT_EQ(call("?type=8"), "HTTP/1.1 200 OK");
    EXPECT_EQ(m_told.states(), (std::vector<std::string>{"pending 8"}));
    EXPECT_EQ(call("?type=1", newReportToken().token), "HTTP/1.1 404 Not Found");
    // The token is known but the field `type` is absent, so the request is refused as bad, and the
    // attempt goes on being awaited.
    EXPECT_EQ(call(""), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(call("?type=1"), "HTTP/1.1 200 OK");
    EXPECT_EQ(m_watch->awaiting(), 0U);
    // The final report ended the waiting, so the token is now as unknown as a made-up one and a
    // later "failed" can't replace "delivered".
    EXPECT_EQ(call("?type=2"), "HTTP/1.1 404 Not Found") << "a final report is final";
    EXPECT_EQ(m_told.states(), (std::vector<std::string>{"pending 8", "delivered 1"}));
    EXPECT_EQ(m_told.reports.back().tokenHash, m_token.hash);
    // Refused calls are answered to the caller only and don't reach the observer.
    EXPECT_TRUE(m_told.problems.empty());
}

TEST_F(Callbacks, AReportOfAnAttemptThatTheRecordNoLongerHoldsIsSaidOnceAndDropped) {
    const testing::TempDirectory state;
    SentRecord record;
    record.time = m_attempt.sent;
    record.number = m_attempt.number;
    record.gate = m_attempt.gate;
    record.outcome = "delivered";
    record.tokenHash = m_token.hash;
    // The record starts with the attempt's own line, carrying the same token hash, so the first
    // report finds it there.
    const auto path = state.write("sent.log", recordLine(record)).string();
    m_watch = makeWatch(4, path);
    m_watch->listen({"127.0.0.1", 0});
    ASSERT_TRUE(m_watch->await(m_attempt));
    EXPECT_EQ(call("?type=8"), "HTTP/1.1 200 OK");
    // From here on a report finds no attempt in the record, while the watch still awaits it in
    // memory.
    std::filesystem::remove(path);
    // The gate still gets its 200, but the attempt is dropped with one problem told; the repeat
    // then meets an unknown token and "delivered 1" is never told.
    EXPECT_EQ(call("?type=1"), "HTTP/1.1 200 OK");
    EXPECT_EQ(call("?type=1"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(m_told.states(), (std::vector<std::string>{"pending 8"}));
    EXPECT_EQ(m_told.problems,
              (std::vector<std::string>{"the record no longer holds the attempt"}));
    EXPECT_EQ(m_watch->awaiting(), 0U);
}

// From the record: the attempts that a gate took within statusfor and whose report is not
// final; the reports that another program records later change what is known, silently.
TEST_F(Callbacks, TakesFromTheRecordTheAttemptsStillWithoutAFinalReport) {
    const testing::TempDirectory state;
    // A line for an attempt at the polled gate, sent `ago` seconds before the fixture's own.
    const auto attemptLine = [&](const char* id, const char* outcome, std::chrono::seconds ago) {
        SentRecord record;
        record.time = m_attempt.sent - ago;
        record.number = "1";
        record.gate = "Poll";
        record.outcome = outcome;
        record.id = id;
        return recordLine(record);
    };
    ReportRecord final;
    final.time = m_attempt.sent;
    final.report = "delivered";
    final.state = "DELIVRD";
    final.gate = "Poll";
    final.id = "b";
    final.number = "1";
    // Of the five, "old" lies beyond the 86400 s of statusfor, "b" has its final report, and "c"
    // was rejected by the gate; "a" and "d" remain.
    const auto path =
        state
            .write("sent.log",
                   attemptLine("old", "delivered", 90000s) + attemptLine("a", "delivered", 60s) +
                       attemptLine("b", "delivered", 50s) + reportLine(final) +
                       attemptLine("c", "rejected", 40s) + attemptLine("d", "delivered", 30s))
            .string();
    m_watch = makeWatch(4, path);
    m_watch->followRecord(false);
    EXPECT_EQ(m_watch->awaiting(), 2U) << "a and d";
    final.id = "a";
    final.report = "failed";
    final.state = "EXPIRED";
    // Appended, so the earlier lines stay. The stream is a temporary that closes at the end of the
    // statement, so the line is in the file before the record is followed again.
    std::ofstream(path, std::ios::app) << reportLine(final);
    m_watch->followRecord(false);
    EXPECT_EQ(m_watch->awaiting(), 1U) << "d";
    EXPECT_TRUE(m_told.reports.empty()) << "what another program recorded is not told again";
}

} // namespace
} // namespace telvoro
