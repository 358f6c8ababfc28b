#include "batch/Failover.h"

#include <gtest/gtest.h>

namespace telvoro {
namespace {

using namespace std::chrono_literals;

// `written` sets both requestWritten and bytesSent, to 100 or 0 bytes; a case that needs the two
// to disagree changes the report afterwards.
AttemptReport report(Outcome outcome, int status = 0, bool written = true) {
    AttemptReport made;
    made.outcome = outcome;
    made.httpStatus = status;
    made.requestWritten = written;
    made.bytesSent = written ? 100 : 0;
    return made;
}

// What a second gate may be asked to send: never what the first may have taken.
TEST(Failover, OnlyWhatNoGateCanHaveTakenGoesToTheNextGate) {
    // Delivered and notConfirmed stay with the first gate whatever the status. A rejected attempt
    // moves on for 408, 429 and the 5xx, with 599 and 600 marking the upper edge, and a
    // notDelivered one moves on in both cases below.
    const struct {
        const char* name;
        AttemptReport report;
        bool failsOver;
    } cases[] = {
        {"delivered", report(Outcome::delivered, 200), false},
        {"silence after the whole request", report(Outcome::notConfirmed), false},
        {"a redirect", report(Outcome::notConfirmed, 302), false},
        {"400 Bad Request", report(Outcome::rejected, 400), false},
        {"403 Forbidden", report(Outcome::rejected, 403), false},
        {"404 Not Found", report(Outcome::rejected, 404), false},
        {"409 Conflict", report(Outcome::rejected, 409), false},
        {"a 2xx without the reply string", report(Outcome::rejected, 200), false},
        {"408 Request Timeout", report(Outcome::rejected, 408), true},
        {"429 Too Many Requests", report(Outcome::rejected, 429), true},
        {"500 Internal Server Error", report(Outcome::rejected, 500), true},
        {"503 Service Unavailable", report(Outcome::rejected, 503), true},
        {"599", report(Outcome::rejected, 599), true},
        {"a status above the 5xx", report(Outcome::rejected, 600), false},
        {"refused, nothing written", report(Outcome::notDelivered, 0, false), true},
        {"a timeout halfway through the request",
         [] {
             AttemptReport half = report(Outcome::notDelivered, 0, false);
             // Some bytes went out but the request was never complete, so a bytesSent above 0 must
             // not by itself block the next gate.
             half.bytesSent = 40;
             return half;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allowsFailover(c.report), c.failsOver);
    }
}

TEST(Failover, GatesAreTheFirstThenTheOperatorsListAfterItEachOnce) {
    const auto detected = [](std::vector<std::string> list) {
        MessageValues values;
        values.gateList = std::move(list);
        return values;
    };
    using Gates = std::vector<std::string>;
    const struct {
        const char* name;
        MessageValues values;
        std::optional<std::string> named;
        bool failover;
        Gates gates;
    } cases[] = {
        {"auto: the first", detected({"A", "B"}), std::nullopt, false, {"A"}},
        {"auto: the list, each once",
         detected({"A", "B", "A", "C"}),
         std::nullopt,
         true,
         {"A", "B", "C"}},
        {"auto: no gate", detected({}), std::nullopt, true, {}},
        {"named alone", detected({"A", "B", "C"}), "B", false, {"B"}},
        {"named: the list after it", detected({"A", "B", "C"}), "B", true, {"B", "C"}},
        {"named last", detected({"A", "B"}), "B", true, {"B"}},
        {"named, not listed", detected({"A", "B"}), "X", true, {"X"}},
        {"named, listed again later", detected({"A", "B", "A", "C"}), "A", true, {"A", "B", "C"}},
        {"named, no operator", detected({}), "X", true, {"X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gatesToTry(c.values, c.named, c.failover), c.gates);
    }
}

TEST(Failover, RetryAfterIsSecondsOrAnHttpDate) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year(1994) / 11 / 6) + 8h + 49min + 30s;
    const struct {
        const char* value;
        std::optional<std::chrono::seconds> seconds;
    } cases[] = {
        {"5", 5s},
        {"0", 0s},
        {"120", 120s},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 7s},
        {"Sun, 06 Nov 1994 08:49:00 GMT", 0s}, // passed
        {"Mon, 07 Nov 1994 08:49:30 GMT", 86400s},
        {"9223372036854775807", std::chrono::seconds(9223372036854775807)},
        // too many digits for a number: longer than any wait, not of no known form
        {"99999999999999999999", std::chrono::seconds::max()},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {" 5", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(retryAfterSeconds(c.value, now), c.seconds);
    }
}

TEST(Failover, A429IsTriedAgainAfterItsRetryAfterWhenThatFitsTheTimeout) {
    const auto tooMany = [](std::string retryAfter) {
        AttemptReport made = report(Outcome::rejected, 429);
        made.retryAfter = std::move(retryAfter);
        return made;
    };
    const auto now = std::chrono::system_clock::now();
    const struct {
        const char* name;
        AttemptReport report;
        int timeout;
        std::optional<std::chrono::seconds> delay;
    } cases[] = {
        {"no Retry-After: 1 s", tooMany(""), 30, 1s},
        {"one of no known form: 1 s", tooMany("later"), 30, 1s},
        {"its seconds", tooMany("3"), 30, 3s},
        {"as long as the timeout", tooMany("5"), 5, 5s},
        {"longer than the timeout", tooMany("6"), 5, std::nullopt},
        {"too long to be a number", tooMany("99999999999999999999"), 30, std::nullopt},
        {"too long to be printed whole", tooMany(std::string(300, '9')), 30, std::nullopt},
        {"1 s on a gate of 1 s", tooMany(""), 1, 1s},
        {"a 503 with Retry-After",
         [] {
             AttemptReport made = report(Outcome::rejected, 503);
             made.retryAfter = "1";
             return made;
         }(),
         30, std::nullopt},
        {"delivered", report(Outcome::delivered, 200), 30, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retryDelay(c.report, c.timeout, now), c.delay);
    }
}

} // namespace
} // namespace telvoro
