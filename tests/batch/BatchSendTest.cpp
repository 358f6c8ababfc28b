// The run of a send to many numbers, in-process against loopback gates on the event loop: the
// parallel limit, the rate, the second try after a 429, failing over and stopping. The run's
// schedule keeps a clock that the test moves, so no test waits for a rate or a Retry-After.

#include "batch/BatchSend.h"

#include "EventLoopWait.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "TestClock.h"
#include "batch/RecipientSource.h"
#include "connection/AsyncClientSocket.h"
#include "dispatch/GateSecrets.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvoro {
namespace {

using namespace std::chrono_literals;
using testing::GateBehaviour;
using testing::LoopbackGate;
using testing::RefusingPort;
using testing::TestClock;
using testing::waitFor;

// What the run told, by number.
class Told final : public BatchObserver {
public:
    void attemptEnded(const Recipient&, std::string_view, const AttemptReport& report) override {
        attempts.push_back(report);
    }
    void retrying(const Recipient&, const AttemptReport&, std::chrono::seconds delay) override {
        retries.push_back(delay);
    }
    void failingOver(const Recipient& recipient, const AttemptReport&,
                     std::string_view next) override {
        failovers.push_back(recipient.number + " to " + std::string(next));
    }
    void numberEnded(const Recipient& recipient, std::span<const AttemptReport>,
                     const AttemptReport& worst) override {
        ended.emplace(recipient.number, worst);
    }
    void problem(const Recipient&) override {}
    void duplicate(const Recipient&) override {}
    void notStarted(const Recipient& recipient) override { unstarted.push_back(recipient.number); }

    std::vector<AttemptReport> attempts;
    std::vector<std::chrono::seconds> retries;
    std::vector<std::string> failovers;
    std::map<std::string, AttemptReport> ended; // each number's worst
    std::vector<std::string> unstarted;
};

const std::string k429 = "HTTP/1.1 429 Too Many Requests\r\nContent-Length: 0\r\n";

// `date` as an HTTP-date (IMF-fixdate) writes it.
std::string httpDate(std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    std::array<char, 64> text{};
    return {text.data(),
            std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &parts)};
}

class BatchSendTest : public ::testing::Test {
protected:
    BatchSendTest() {
        QObject::connect(&socket, &AsyncClientSocket::connected,
                         [this](AsyncClientSocket*, GateAttempt* attempt) {
                             mostUnderWay = std::max(mostUnderWay, socket.pendingAttempts());
                             attempt->sendRequest();
                         });
        plan.operators = operators.get();
        plan.gateways = gates.get();
        plan.message.messageText = "Hi";
    }

    // A form gate named `name` at 127.0.0.1:`port`, timeout 30 s.
    Gateway& addGate(const char* name, std::uint16_t port) {
        return gates->records[static_cast<std::size_t>(gates->count++)] =
                   testing::formGate(name, port);
    }
    // An operator of the numbers that start with `prefix`, with these gates in order.
    void addOperator(const char* prefix, std::initializer_list<const char*> gateNames) {
        Operator& added = operators->records[static_cast<std::size_t>(operators->count++)];
        added.name = prefix;
        added.prefixescount = 1;
        added.prefixes[0] = prefix;
        for (const char* name : gateNames) {
            added.gates[static_cast<std::size_t>(added.supportedgatescount++)] = name;
        }
    }

    // Starts the run of the plan to `numbers`, the clock the test's.
    void start(std::vector<std::string> numbers) {
        run.reset();
        source = std::make_unique<RecipientSource>(std::move(numbers), std::nullopt);
        run = std::make_unique<BatchSend>(plan, *source, socket, secrets, told, &clock);
        QObject::connect(run.get(), &BatchSend::finished, [this] { finished = true; });
        run->start();
    }
    [[nodiscard]] bool endedNumbers(std::size_t count) const {
        return waitFor([&] { return told.ended.size() >= count; });
    }
    // Lets the event loop deal with what is due now, for a look at what did not happen.
    static void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<GatewayTable> gates = std::make_unique<GatewayTable>();
    std::unique_ptr<OperatorTable> operators = std::make_unique<OperatorTable>();
    BatchPlan plan;
    TestClock clock;
    AsyncClientSocket socket;
    CatalogueSecrets secrets{"", [](const Gateway&) { return std::optional<std::string>(); }};
    Told told;
    std::unique_ptr<RecipientSource> source;
    std::unique_ptr<BatchSend> run;
    bool finished = false;
    std::size_t mostUnderWay = 0; // the most attempts in the socket when one connected
};

// The gate takes one connection after the other and answers each after a while, so the
// attempts pile up in the socket as far as the limit lets them.
TEST_F(BatchSendTest, NoMoreAttemptsAreUnderWayThanTheParallelLimit) {
    for (const std::size_t parallel : {1U, 3U}) {
        SCOPED_TRACE(parallel);
        LoopbackGate slow(GateBehaviour{.answerDelay = 20ms});
        gates->count = 0;
        addGate("Slow", slow.port());
        plan.gate = "Slow";
        plan.parallel = parallel;
        told = Told{};
        mostUnderWay = 0;
        finished = false;
        start({"1", "2", "3", "4", "5", "6", "7"});
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_EQ(run->tally().sent, 7U);
        EXPECT_EQ(mostUnderWay, parallel);
        EXPECT_TRUE(waitFor([&] { return slow.ended() == 7; }));
    }
}

// At 2 a second the starts are half a second apart, however fast the gate answers.
TEST_F(BatchSendTest, TheRateSpacesTheStartsOnTheRunsClock) {
    LoopbackGate gate;
    addGate("Ok", gate.port());
    plan.gate = "Ok";
    plan.rate = 2.0;
    start({"1", "2", "3"});
    for (std::size_t started = 1; started <= 3; ++started) {
        SCOPED_TRACE(started);
        ASSERT_TRUE(endedNumbers(started));
        settle();
        EXPECT_EQ(told.ended.size(), started);
        EXPECT_EQ(socket.pendingAttempts(), 0U);
        if (started == 3) {
            break;
        }
        EXPECT_EQ(clock.ringsIn(), 500ms);
        clock.advance(499ms);
        settle();
        EXPECT_EQ(told.ended.size(), started) << "started before its time";
        EXPECT_EQ(socket.pendingAttempts(), 0U) << "started before its time";
        clock.advance(1ms);
    }
    EXPECT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(run->tally().sent, 3U);
}

// A 429 is tried once more through the same gate, with the same bytes, once its Retry-After
// has passed on the run's clock, a date read against the clock's date; one that --timeout
// does not leave time for is no second try.
TEST_F(BatchSendTest, A429IsTriedOnceMoreAfterItsRetryAfter) {
    constexpr const char* kDate = "the date 5 s on";
    const struct {
        const char* name;
        const char* retryAfter; // its value, nullptr for none
        std::optional<int> timeout;
        std::optional<std::chrono::seconds> delay; // nullopt: no second try
    } cases[] = {
        {"seconds", "7", std::nullopt, 7s},
        {"a date", kDate, std::nullopt, 5s},
        {"none: a second", nullptr, std::nullopt, 1s},
        {"longer than --timeout", "5", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string answer = k429;
        if (c.retryAfter != nullptr) {
            const std::string_view value(c.retryAfter);
            answer += "Retry-After: " +
                      (value == kDate ? httpDate(clock.date() + 5s) : std::string(value)) + "\r\n";
        }
        LoopbackGate busy(GateBehaviour{.firstAnswers = {answer + "\r\n"}});
        gates->count = 0;
        addGate("Busy", busy.port());
        plan.gate = "Busy";
        plan.timeoutSeconds = c.timeout;
        told = Told{};
        finished = false;
        start({"89021"});
        if (!c.delay) {
            ASSERT_TRUE(endedNumbers(1));
            EXPECT_TRUE(told.retries.empty());
            EXPECT_EQ(told.ended.at("89021").httpStatus, 429);
            EXPECT_EQ(told.ended.at("89021").outcome, Outcome::rejected);
            EXPECT_TRUE(waitFor([&] { return finished; }));
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !told.retries.empty(); }));
        EXPECT_EQ(told.retries, std::vector{*c.delay});
        EXPECT_EQ(clock.ringsIn(), *c.delay);
        clock.advance(*c.delay - 1ms);
        settle();
        EXPECT_EQ(socket.pendingAttempts(), 0U) << "tried again before its time";
        EXPECT_TRUE(told.ended.empty());
        clock.advance(1ms);
        ASSERT_TRUE(endedNumbers(1));
        EXPECT_EQ(told.ended.at("89021").outcome, Outcome::delivered);
        ASSERT_TRUE(waitFor([&] { return busy.ended() == 2; }));
        const auto connections = busy.connections();
        EXPECT_EQ(connections[0].received, connections[1].received);
        EXPECT_TRUE(waitFor([&] { return finished; }));
    }
}

// --timeout reaches the socket in each delivery's terms: the gate's own 30 s would outlast
// the wait.
TEST_F(BatchSendTest, TheRunsTimeoutReplacesTheGatesOwn) {
    LoopbackGate silent(GateBehaviour{.answers = false});
    addGate("Silent", silent.port());
    plan.gate = "Silent";
    plan.timeoutSeconds = 1;
    start({"89021"});
    ASSERT_TRUE(endedNumbers(1));
    EXPECT_EQ(told.ended.at("89021").outcome, Outcome::notConfirmed);
    EXPECT_EQ(told.ended.at("89021").message, "no answer within 1 s");
}

// A number goes on to its operator's next gate only when nothing of its step can have been
// taken: every gate of the step's name allowed it.
TEST_F(BatchSendTest, FailsOverOnlyWhenEveryGateOfTheStepAllowsIt) {
    const RefusingPort refusing;
    LoopbackGate forbidding(GateBehaviour{.answer = "HTTP/1.1 403 Forbidden\r\n\r\n"});
    LoopbackGate firstOk;
    LoopbackGate next;
    const struct {
        const char* name;
        std::function<void()> firstGates;
        std::vector<std::string> failovers;
        Outcome outcome;
        std::string message;
    } cases[] = {
        {"refused",
         [&] { addGate("First", refusing.port()); },
         {"89021 to Next"},
         Outcome::delivered,
         "HTTP/1.0 200 OK"},
        {"403", [&] { addGate("First", forbidding.port()); }, {}, Outcome::rejected, ""},
        // the record without a host fails once its earlier namesake has started
        {"one of two records delivered",
         [&] {
             addGate("First", firstOk.port());
             addGate("First", firstOk.port()).host = "";
         },
         {},
         Outcome::notDelivered,
         "No address specified"},
    };
    addOperator("8902", {"First", "Next"});
    plan.failover = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gates->count = 0;
        c.firstGates();
        addGate("Next", next.port());
        told = Told{};
        finished = false;
        start({"89021"});
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_EQ(told.failovers, c.failovers);
        const AttemptReport& worst = told.ended.at("89021");
        EXPECT_EQ(worst.outcome, c.outcome);
        if (!c.message.empty()) {
            EXPECT_EQ(worst.message, c.message);
        }
        EXPECT_EQ(worst.gateName, c.failovers.empty() ? "First" : "Next");
    }
    EXPECT_EQ(next.ended(), 1U);
    EXPECT_TRUE(waitFor([&] { return firstOk.ended() == 1; }));
}

// After stop() no attempt starts: the one under way ends as it does, a second try that waits
// ends with its 429, and the numbers not started are told so; the run finishes without the
// clock moving on.
TEST_F(BatchSendTest, StoppingLeavesWhatWaitsAndStartsNothing) {
    LoopbackGate busy(
        GateBehaviour{.firstAnswers = {k429 + "Retry-After: 10\r\n\r\n"}, .answerDelay = 200ms});
    addGate("Busy", busy.port());
    plan.gate = "Busy";
    plan.parallel = 1;
    start({"1", "2", "3"});
    // the second number starts as the first one's second try waits
    ASSERT_TRUE(waitFor([&] { return !told.retries.empty(); }));
    run->stop();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(told.ended.at("1").httpStatus, 429);
    EXPECT_EQ(told.ended.at("2").outcome, Outcome::delivered);
    EXPECT_EQ(told.unstarted, std::vector<std::string>{"3"});
    const RunTally& tally = run->tally();
    EXPECT_EQ(tally.sent, 1U);
    EXPECT_EQ(tally.failed, 1U);
    EXPECT_EQ(tally.notStarted, 1U);
    EXPECT_EQ(clock.ringsIn(), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return busy.ended() == 2; }));
}

TEST_F(BatchSendTest, StoppingWhileTheRateHoldsTheNextStart) {
    LoopbackGate gate;
    addGate("Ok", gate.port());
    plan.gate = "Ok";
    plan.rate = 1.0;
    start({"1", "2", "3"});
    ASSERT_TRUE(endedNumbers(1));
    run->stop();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(told.unstarted, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(run->tally().sent, 1U);
    EXPECT_EQ(clock.ringsIn(), std::nullopt);
}

} // namespace
} // namespace telvoro

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
