// The report listener on loopback, against clients on threads of their own: what it answers
// to each kind of request, and how it cuts the clients that break its limits.

#include "watch/ReportListener.h"

#include "EventLoopWait.h"
#include "ListenerClient.h"
#include "report/ReportToken.h"

#include <QCoreApplication>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace telvoro {
namespace {

using testing::exchange;
using testing::statusLineOf;
using testing::waitFor;

// Shaped as a token, so the listener passes it to the handler, and the only one for which the
// handler in SetUp answers 200.
constexpr const char* kToken = "AAAAAAAAAAAAAAAAAAAAAA";

// The callbacks that reached the handler.
struct Heard {
    // An owned copy, because the handler gets the token only as a view.
    std::string token;
    Callback callback;
};

class Listener : public ::testing::Test {
protected:
    explicit Listener(ListenerLimits limits = {}) : m_limits(limits) {}

    void SetUp() override {
        // The handler writes `heard` without a lock: it runs in the event loop that answerTo turns
        // on the test's own thread, while only the clients have other threads.
        listener = std::make_unique<ReportListener>(
            [this](std::string_view token, const Callback& callback) {
                heard.push_back({std::string(token), callback});
                return token == kToken ? 200 : 404;
            },
            m_limits);
        // Port 0 lets the system choose a free port, which answerTo then reads from port(), so
        // test runs side by side don't collide.
        listener->listen({"127.0.0.1", 0});
    }

    // The answer to `request`, the event loop running meanwhile.
    std::string answerTo(std::string request,
                         std::chrono::milliseconds patience = std::chrono::seconds(5)) {
        auto answer = exchange(listener->port(), std::move(request), patience);
        // The future is only looked at, never blocked on, until it is ready: the listener needs
        // this thread's event loop to answer, so a get() at once would stop the very answer it
        // waits for.
        EXPECT_TRUE(waitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }

    // Taken in the constructor because SetUp builds the listener from it; a derived fixture can
    // change the limits only by that way.
    ListenerLimits m_limits;
    std::unique_ptr<ReportListener> listener;
    std::vector<Heard> heard;
};

TEST_F(Listener, HandsTheQueryAndTheFormToTheHandlerAndAnswersItsStatus) {
    // The name `type` comes twice, and the state holds an escaped two-byte letter and a plus sign,
    // for the checks on order and decoding below.
    const std::string body = "type=1&state=Deliv%C3%A9red+now&type=2";
    const struct {
        const char* what;
        std::string request;
        const char* status;
        // Whether the request must reach the handler. An unknown token and a malformed one both
        // give 404, so only the count in `heard` tells the handler's refusal from the listener's
        // own.
        bool handled;
    } cases[] = {
        {"a GET with its query",
         "GET /r/" + std::string(kToken) +
             "?type=8&to=%2B7902 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK", true},
        {"a POST of a form",
         "POST /r/" + std::string(kToken) +
             "?q=1 HTTP/1.1\r\nHost: x\r\nContent-Type: "
             "application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
         "HTTP/1.1 200 OK", true},
        {"a token that the handler does not know", "GET /r/BBBBBBBBBBBBBBBBBBBBBB HTTP/1.0\r\n\r\n",
         "HTTP/1.1 404 Not Found", true},
        {"no token's form", "GET /r/short HTTP/1.0\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"another path", "GET /r/" + std::string(kToken) + "/x HTTP/1.0\r\n\r\n",
         "HTTP/1.1 404 Not Found", false},
        {"another method", "PUT /r/" + std::string(kToken) + " HTTP/1.0\r\n\r\n",
         "HTTP/1.1 400 Bad Request", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the count is of this request alone.
        heard.clear();
        const std::string answer = answerTo(c.request);
        EXPECT_EQ(statusLineOf(answer), c.status);
        EXPECT_EQ(heard.size(), c.handled ? 1U : 0U);
    }
    // The table compares only statuses and counts; the two good requests are sent again to look at
    // what the handler was given.
    heard.clear();
    (void)answerTo("GET /r/" + std::string(kToken) + "?type=8&to=%2B7902 HTTP/1.0\r\n\r\n");
    ASSERT_EQ(heard.size(), 1U);
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // %2B is decoded to a real plus sign; a bare plus would have become a space, as it does in the
    // form's state.
    EXPECT_EQ(heard[0].callback.fields, (Fields{{"type", "8"}, {"to", "+7902"}}));
    heard.clear();
    (void)answerTo(cases[1].request);
    ASSERT_EQ(heard.size(), 1U);
    // The query's fields come first, then the form's, and both values of `type` stay, in the order
    // sent.
    EXPECT_EQ(heard[0].callback.fields,
              (Fields{{"q", "1"}, {"type", "1"}, {"state", "Delivéred now"}, {"type", "2"}}));
    // The body is also handed over as it came, still escaped.
    EXPECT_EQ(heard[0].callback.body, body);
}

TEST_F(Listener, CutsAHeadOrABodyOverItsLimitWithoutAWord) {
    const std::string target = "/r/" + std::string(kToken);
    // The padding alone is 8192 bytes, so the request line and the header's name take the head
    // past 8 KiB. An empty answer means that the connection was closed without even a status line.
    const std::string longHead =
        "GET " + target + " HTTP/1.0\r\nX-Pad: " + std::string(8 * 1024, 'a') + "\r\n\r\n";
    EXPECT_EQ(answerTo(longHead), "");
    const std::string justUnder =
        "GET " + target + " HTTP/1.0\r\nX-Pad: " + std::string(7 * 1024, 'a') + "\r\n\r\n";
    EXPECT_EQ(statusLineOf(answerTo(justUnder)), "HTTP/1.1 200 OK");
    // 65537 bytes, one more than 64 KiB, and the Content-Length says so too.
    const std::string tooLong = std::string(64 * 1024 + 1, 'x');
    EXPECT_EQ(answerTo("POST " + target + " HTTP/1.0\r\nContent-Length: " +
                       std::to_string(tooLong.size()) + "\r\n\r\n" + tooLong),
              "");
    // a body that says nothing of its length is cut once it passes the limit
    std::string chunked = "POST " + target + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each chunk is hexadecimal 1000, or 4096 bytes: sixteen make exactly 65536, and the
    // seventeenth takes the body to 69632, over the limit.
    for (int i = 0; i < 17; ++i) {
        chunked += "1000\r\n" + std::string(4096, 'y') + "\r\n";
    }
    EXPECT_EQ(answerTo(chunked + "0\r\n\r\n"), "");
    EXPECT_TRUE(heard.size() == 1U) << "only the head under the limit reached the handler";
}

class ListenerOfShortPatience : public Listener {
protected:
    // Only the silence is shortened for the test's sake. The limit of 64 connections must match
    // the number of clients that the test holds open.
    ListenerOfShortPatience()
        : Listener(ListenerLimits{.headBytes = 8 * 1024,
                                  .bodyBytes = 64 * 1024,
                                  .connections = 64,
                                  .silentSeconds = 1}) {}
};

TEST_F(ListenerOfShortPatience, CutsASilentClientAndTheSixtyFifthAtOnce) {
    // The head lacks its closing blank line, so the request never becomes complete and the
    // listener can only wait for more.
    const std::string started = "GET /r/" + std::string(kToken) + " HTTP/1.1\r\nHost: x\r\n";
    std::vector<std::future<std::string>> held;
    for (int i = 0; i < 64; ++i) {
        // The clients would wait ten seconds, far longer than the one second of silence allowed,
        // so it is the listener that ends them.
        held.push_back(exchange(listener->port(), started, std::chrono::seconds(10)));
    }
    // the 64 are in before the one more comes
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The event loop stood still during the sleep; this turn lets the listener take in the
    // connections that have queued up.
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    // This request is complete and its token is known, so it would get a 200 if it were let in;
    // the empty answer shows that the count of connections refused it.
    EXPECT_EQ(answerTo(started + "Connection: close\r\n\r\n", std::chrono::seconds(10)), "");
    // The bound lies under the one second of silence, so a client that was merely held and then
    // cut as silent would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
        << "the sixty-fifth is closed as it comes, not when the others are cut";
    // the silent ones are cut after a second of silence, without an answer
    EXPECT_TRUE(waitFor([&] {
        return std::ranges::all_of(held, [](auto& each) {
            return each.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }));
    for (auto& each : held) {
        EXPECT_EQ(each.get(), "");
    }
    // Well short of the clients' own ten seconds, which rules out that they gave up by themselves.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(heard.empty());
}

TEST(ListenerAddress, APortInUseFailsNamingTheAddressAndABadAddressReadsAsNone) {
    ReportListener first([](std::string_view, const Callback&) { return 200; });
    first.listen({"127.0.0.1", 0});
    ReportListener second([](std::string_view, const Callback&) { return 200; });
    const std::string address = "127.0.0.1:" + std::to_string(first.port());
    try {
        // The first listener still holds the port that the system gave it, so the bind must fail,
        // and the message must carry both the address and the system's reason.
        second.listen({"127.0.0.1", first.port()});
        ADD_FAILURE() << "listened on a port in use";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Can't listen at " + address + ": Address already in use");
    }
    EXPECT_EQ(parseListenAddress("127.0.0.1:8126"), (ListenAddress{"127.0.0.1", 8126}));
    EXPECT_EQ(parseListenAddress("[::1]:80"), (ListenAddress{"::1", 80}));
    // text() puts host and port back together; 65535 is the highest port taken.
    EXPECT_EQ(parseListenAddress("localhost:65535")->text(), "localhost:65535");
    // In turn: no port, no host, port zero, a port above 65535, an IPv6 address without its
    // brackets, a letter after the digits, and an empty port.
    for (const char* bad : {"127.0.0.1", ":8126", "127.0.0.1:0", "127.0.0.1:65536", "::1:80",
                            "127.0.0.1:8x", "127.0.0.1:"}) {
        EXPECT_EQ(parseListenAddress(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace telvoro
