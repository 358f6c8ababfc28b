#include "connection/AsyncClientSocket.h"

#include "ExpectThrowMessage.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "SocketFixture.h"
#include "dispatch/RequestComposer.h"
#include "tls/TlsSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <arpa/inet.h>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <regex>
#include <string_view>

namespace telvoro {
namespace {

using namespace std::chrono_literals;
using testing::Delivered;
using testing::FullBacklogPort;
using testing::GateBehaviour;
using testing::gateTerms;
using testing::holdsNoMoreDescriptorsThan;
using testing::kOkAnswer;
using testing::LoopbackGate;
using testing::openDescriptors;
using testing::patternRequest;
using testing::RefusingPort;
using testing::sampleRequest;
using testing::waitFor;
using testing::waitMilliseconds;

constexpr std::string_view hangingLookupChild = "--hanging-lookup-child";

// Lookups for one port wait until released; the others go to the system's resolver. The
// state is shared with the workers, which may outlive the test.
class HeldLookups {
public:
    explicit HeldLookups(std::uint16_t port) : m_state(std::make_shared<State>()) {
        m_state->port = port;
    }
    ~HeldLookups() { release(); }
    HeldLookups(const HeldLookups&) = delete;
    HeldLookups& operator=(const HeldLookups&) = delete;

    [[nodiscard]] HostResolver resolver() const {
        return [state = m_state](const std::string& host, std::uint16_t port) {
            if (port == state->port) {
                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, [&] { return state->released; });
            }
            return resolveHost(host, port);
        };
    }
    void release() {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::uint16_t port = 0;
    };
    std::shared_ptr<State> m_state;
};

using AsyncClientSocketTest = testing::SocketFixture;

TEST_F(AsyncClientSocketTest, DeliversEachRequestWholeAndReportsTheGatesStatusLine) {
    const std::string get = "GET /send?to=1&text=hi HTTP/1.0\r\nReferer: gatehost\r\n\r\n";
    const struct {
        const char* name;
        std::string first;
        std::string second;
    } cases[] = {
        {"a form in the body", sampleRequest("first"), sampleRequest("second")},
        {"a form in the query, no body", get, get},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        LoopbackGate gate;
        send("127.0.0.1", gate.port(), c.first);
        ASSERT_TRUE(settled());
        send("127.0.0.1", gate.port(), c.second);
        ASSERT_TRUE(settled());

        ASSERT_TRUE(endedAt(gate, 2));
        const auto connections = gate.connections();
        EXPECT_EQ(connections[0].received, c.first);
        EXPECT_EQ(connections[1].received, c.second);
        // the gate, not the client, ended each connection: its answer was awaited
        EXPECT_FALSE(connections[0].closedByClient);
        EXPECT_FALSE(connections[1].closedByClient);
        EXPECT_EQ(delivered, (std::vector<Delivered>{
                                 {"127.0.0.1", gate.port(), c.first.size(), "HTTP/1.0 200 OK"},
                                 {"127.0.0.1", gate.port(), c.second.size(), "HTTP/1.0 200 OK"}}));
        EXPECT_TRUE(failures.empty());
    }
}

// A proxy takes a half-close for a client that went away; the gate must see the connection
// open until the answer has come or the wait for it is over.
TEST_F(AsyncClientSocketTest, WaitsForTheAnswerWithoutHalfClosing) {
    GateBehaviour silent;
    silent.answers = false;
    LoopbackGate gate(silent);
    send("127.0.0.1", gate.port(), sampleRequest(), gateTerms(1));
    QTest::qWait(600);
    EXPECT_EQ(gate.ended(), 0u);
    EXPECT_EQ(socket->pendingAttempts(), 1u);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(endedAt(gate, 1));
    EXPECT_TRUE(gate.connections()[0].closedByClient);
    EXPECT_EQ(gate.connections()[0].received, sampleRequest());
}

GateBehaviour answering(std::string answer) {
    GateBehaviour behaviour;
    behaviour.answer = std::move(answer);
    return behaviour;
}

GateBehaviour silent() {
    GateBehaviour behaviour;
    behaviour.answers = false;
    return behaviour;
}

// Every answer that the gates of the world give, each with the outcome it must come to and
// its message, as the command line prints them.
TEST_F(AsyncClientSocketTest, EachKindOfGateGivesItsOutcomeWithinItsTimeout) {
    const std::string longAnswer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(200 * 1024, 'x');
    const struct {
        const char* name;
        GateBehaviour gate;
        DeliveryTerms terms;
        std::string request;
        Outcome outcome;
        std::string message; // PORT stands for the gate's port
    } cases[] = {
        {"answers 200", GateBehaviour(), gateTerms(), sampleRequest(), Outcome::delivered,
         "HTTP/1.0 200 OK"},
        {"answers 403", answering("HTTP/1.1 403 Forbidden\r\n\r\ngo away"), gateTerms(),
         sampleRequest(), Outcome::rejected, "Gate Gate answered \"HTTP/1.1 403 Forbidden\""},
        {"100 Continue, then 403",
         answering("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 Forbidden\r\n\r\n"), gateTerms(),
         sampleRequest(), Outcome::rejected, "Gate Gate answered \"HTTP/1.1 403 Forbidden\""},
        {"103 Early Hints, then 500",
         answering("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
                   "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"),
         gateTerms(), sampleRequest(), Outcome::rejected,
         "Gate Gate answered \"HTTP/1.1 500 Internal Server Error\""},
        {"100 Continue and no final answer", answering("HTTP/1.1 100 Continue\r\n\r\n"),
         gateTerms(), sampleRequest(), Outcome::notConfirmed,
         "no final answer after \"HTTP/1.1 100 Continue\""},
        {"answers no HTTP", answering("OK 1 queued\n"), gateTerms(), sampleRequest(),
         Outcome::notConfirmed, "no HTTP answer: \"OK 1 queued\""},
        {"answers no HTTP, with the reply string", answering("OK 1 accepted\n"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::delivered, "OK 1 accepted"},
        {"cut after HTTP/1.1 5", answering("HTTP/1.1 5"), gateTerms(), sampleRequest(),
         Outcome::notConfirmed, "no HTTP answer: \"HTTP/1.1 5\""},
        {"closes without a byte", answering(""), gateTerms(), sampleRequest(),
         Outcome::notConfirmed, "no answer"},
        {"redirects to a login form",
         answering("HTTP/1.1 302 Found\r\nLocation: /login?next=1\r\nContent-Length: 0\r\n\r\n"),
         gateTerms(), sampleRequest(), Outcome::notConfirmed,
         "HTTP/1.1 302 Found, to /login?next=1"},
        {"redirects to HTTPS",
         answering("HTTP/1.1 301 Moved Permanently\r\nLocation: https://gatehost/sms\r\n\r\n"),
         gateTerms(), sampleRequest(), Outcome::notConfirmed,
         "HTTP/1.1 301 Moved Permanently, to https://gatehost/sms"},
        {"redirects to its thank-you page, which the reply string names",
         answering("HTTP/1.0 302 Found\r\nLocation: /accepted.html\r\n\r\n"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::delivered, "HTTP/1.0 302 Found"},
        {"answers 200 without the reply string", answering("HTTP/1.1 200 OK\r\n\r\nwrong password"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::rejected,
         "Gate Gate answered \"HTTP/1.1 200 OK\" without \"accepted\""},
        {"answers 500 with the reply string",
         answering("HTTP/1.1 500 Internal Server Error\r\n\r\nYour message was not accepted"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::rejected,
         "Gate Gate answered \"HTTP/1.1 500 Internal Server Error\""},
        {"a reply string split across two chunks",
         answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "4\r\nacce\r\n4\r\npted\r\n0\r\n\r\n"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::delivered, "HTTP/1.1 200 OK"},
        {"answers slowly within the timeout",
         [] {
             GateBehaviour slow;
             slow.answerDelay = 1200ms;
             return slow;
         }(),
         gateTerms(2), sampleRequest(), Outcome::delivered, "HTTP/1.0 200 OK"},
        {"answers more than 64 KiB", answering(longAnswer), gateTerms(), sampleRequest(),
         Outcome::delivered, "HTTP/1.0 200 OK"},
        {"holds the reply string beyond 64 KiB", answering(longAnswer + "accepted"),
         gateTerms(2, "accepted"), sampleRequest(), Outcome::rejected,
         "Gate Gate answered \"HTTP/1.0 200 OK\" without \"accepted\""},
        {"reads and never answers", silent(), gateTerms(1), sampleRequest(), Outcome::notConfirmed,
         "no answer within 1 s"},
        {"never answers while the reply string is looked for", silent(), gateTerms(1, "accepted"),
         sampleRequest(), Outcome::notConfirmed, "no answer within 1 s"},
        // in the head: what its missing lines said is not known
        {"resets while answering",
         [] {
             GateBehaviour resetting = answering("HTTP/1.1 200 OK\r\nContent-le");
             resetting.resetAfterAnswer = true;
             return resetting;
         }(),
         gateTerms(), sampleRequest(), Outcome::notConfirmed, "the answer was cut"},
        {"resets before answering",
         [] {
             GateBehaviour resetting = answering("");
             resetting.resetAfterAnswer = true;
             return resetting;
         }(),
         gateTerms(), sampleRequest(), Outcome::notConfirmed,
         "Windows socket error: Connection reset by peer (104), on API 'recv'"},
        // more than both sides' buffers hold, so that the writing stops
        {"accepts and never reads",
         [] {
             GateBehaviour deaf;
             deaf.reads = false;
             return deaf;
         }(),
         gateTerms(1), patternRequest(32 << 20), Outcome::notDelivered,
         "Timed out after 1 s sending to 127.0.0.1:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearReports();
        LoopbackGate gate(c.gate);
        send("127.0.0.1", gate.port(), c.request, c.terms);
        EXPECT_LT(timeToSettle(), std::chrono::seconds(c.terms.timeoutSeconds + 1));
        std::string message = c.message;
        if (const auto at = message.find("PORT"); at != std::string::npos) {
            message.replace(at, 4, std::to_string(gate.port()));
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].outcome, c.outcome);
        EXPECT_EQ(reports[0].message, message);
        EXPECT_EQ(reports[0].requestWritten, c.outcome != Outcome::notDelivered);
        EXPECT_EQ(reports[0].bytesSent == c.request.size(), reports[0].requestWritten);
    }
}

// The report carries what a caller that records or retries attempts needs of each.
TEST_F(AsyncClientSocketTest, ReportsTheFiguresOfEachAttempt) {
    LoopbackGate gate(answering("HTTP/1.1 302 Found\r\nLocation: /login\r\n\r\n"));
    DeliveryTerms terms = gateTerms();
    terms.tag = 0x1234567890ABCDEF;
    send("127.0.0.1", gate.port(), sampleRequest(), terms);
    ASSERT_TRUE(settled());
    ASSERT_EQ(reports.size(), 1u);
    const AttemptReport& report = reports[0];
    EXPECT_EQ(report.outcome, Outcome::notConfirmed);
    EXPECT_TRUE(report.requestWritten);
    EXPECT_EQ(report.bytesSent, sampleRequest().size());
    EXPECT_EQ(report.httpStatus, 302);
    EXPECT_EQ(report.statusLine, "HTTP/1.1 302 Found");
    EXPECT_EQ(report.location, "/login");
    EXPECT_EQ(report.host, "127.0.0.1");
    EXPECT_EQ(report.port, gate.port());
    EXPECT_EQ(report.gateName, "Gate");
    EXPECT_EQ(report.tag, 0x1234567890ABCDEFu);

    clearReports();
    const RefusingPort refusing;
    send("127.0.0.1", refusing.port(), sampleRequest(), terms);
    ASSERT_TRUE(settled());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, Outcome::notDelivered);
    EXPECT_FALSE(reports[0].requestWritten);
    EXPECT_EQ(reports[0].bytesSent, 0u);
    EXPECT_EQ(reports[0].httpStatus, 0);
    EXPECT_EQ(reports[0].tag, 0x1234567890ABCDEFu);
}

// A gate that keeps the connection open after a whole answer is not waited for: the read ends
// with the answer, long before the gate's timeout would end it.
TEST_F(AsyncClientSocketTest, AWholeAnswerEndsTheReadOnAConnectionKeptOpen) {
    const struct {
        const char* name;
        std::string answer;
        const char* statusLine;
    } cases[] = {
        {"Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK", "HTTP/1.1 200 OK"},
        {"the last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK"},
        {"the head of a 204", "HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 204 No Content"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearReports();
        GateBehaviour keeping = answering(c.answer);
        keeping.keepsOpen = true;
        LoopbackGate gate(keeping);
        send("127.0.0.1", gate.port(), sampleRequest(), gateTerms(10));
        EXPECT_LT(timeToSettle(), 2s);
        EXPECT_EQ(delivered, (std::vector<Delivered>{{"127.0.0.1", gate.port(),
                                                      sampleRequest().size(), c.statusLine}}));
        // and the connection is closed at once
        ASSERT_TRUE(endedAt(gate, 1));
        EXPECT_TRUE(gate.connections()[0].closedByClient);
    }
}

TEST_F(AsyncClientSocketTest, TimesOutConnectingToAGateThatNeverAccepts) {
    const FullBacklogPort full;
    send("127.0.0.1", full.port(), sampleRequest(), gateTerms(1));
    const auto elapsed = timeToSettle();
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 2s);
    EXPECT_EQ(failures, std::vector<std::string>{"Timed out after 1 s connecting to 127.0.0.1:" +
                                                 std::to_string(full.port())});
}

TEST_F(AsyncClientSocketTest, AHangingLookupTimesOutAndIsLeftBehind) {
    const RefusingPort port;
    HeldLookups held(port.port());
    makeSocket(held.resolver());
    // a numeric address, which the resolver at last resolves without a name server
    send("127.0.0.1", port.port(), sampleRequest(), gateTerms(1));
    EXPECT_LT(timeToSettle(), 2s);
    EXPECT_EQ(failures, std::vector<std::string>{"Timed out after 1 s connecting to 127.0.0.1:" +
                                                 std::to_string(port.port())});
    held.release();
    QTest::qWait(100);
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(AsyncClientSocketTest, ReachesAnIpv6GateGivenInBrackets) {
    GateBehaviour onIpv6;
    onIpv6.ipv6 = true;
    LoopbackGate gate(onIpv6);
    send("[::1]", gate.port(), sampleRequest());
    ASSERT_TRUE(settled());
    EXPECT_EQ(delivered, (std::vector<Delivered>{
                             {"[::1]", gate.port(), sampleRequest().size(), "HTTP/1.0 200 OK"}}));

    onIpv6.reads = false;
    LoopbackGate deaf(onIpv6);
    send("::1", deaf.port(), patternRequest(32 << 20), gateTerms(1));
    ASSERT_TRUE(settled());
    EXPECT_EQ(failures, std::vector<std::string>{"Timed out after 1 s sending to [::1]:" +
                                                 std::to_string(deaf.port())});
}

TEST_F(AsyncClientSocketTest, ReportsEachFaultAndTheNextSendWorks) {
    RefusingPort refusing;
    GateBehaviour resetAfterFirstRead;
    resetAfterFirstRead.receiveBuffer = 4096;
    resetAfterFirstRead.resetAfterFirstRead = true;
    LoopbackGate resetting(resetAfterFirstRead);
    LoopbackGate good;
    const struct {
        const char* name;
        std::string host;
        std::uint16_t port;
        std::string request;
        std::regex message;
    } faults[] = {
        {"refused", "127.0.0.1", refusing.port(), sampleRequest(),
         std::regex("Asynchronous socket error 111")},
        // an empty label: refused by the resolver itself, with no query leaving the machine
        {"unresolvable", "nowhere..invalid", 80, sampleRequest(),
         std::regex("Windows socket error: (.+) \\((-[0-9]+)\\), on API 'ASync Lookup'")},
        // more than both sides' buffers hold, so the reset meets a send
        {"reset by the peer", "127.0.0.1", resetting.port(), patternRequest(16 << 20),
         std::regex("Windows socket error: (Connection reset by peer \\(104\\)|Broken pipe "
                    "\\(32\\)), on API 'send'")},
    };
    std::size_t goodSends = 0;
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        failures.clear();
        send(fault.host, fault.port, fault.request);
        ASSERT_TRUE(settled());
        ASSERT_EQ(failures.size(), 1u);
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(failures[0], parts, fault.message)) << failures[0];
        if (parts.size() == 3 && fault.host == "nowhere..invalid") {
            EXPECT_EQ(parts[1].str(), ::gai_strerror(std::stoi(parts[2].str())));
        }

        const std::string request = sampleRequest(fault.name);
        send("127.0.0.1", good.port(), request);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(good, ++goodSends));
        EXPECT_EQ(good.connections().back().received, request);
        EXPECT_EQ(failures.size(), 1u);
    }
}

GateAddress loopbackAddress(std::uint16_t port) {
    GateAddress address;
    auto& inet = reinterpret_cast<sockaddr_in&>(address.storage);
    inet.sin_family = AF_INET;
    inet.sin_port = htons(port);
    inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.length = sizeof inet;
    return address;
}

// An address of a family that no system supports, so no socket can be made for it.
GateAddress unsupportedAddress() {
    GateAddress address;
    address.storage.ss_family = AF_MAX + 1;
    address.length = sizeof address.storage;
    return address;
}

TEST_F(AsyncClientSocketTest, TriesTheAddressesOfANameInOrderAndReportsTheLastFault) {
    LoopbackGate gate;
    RefusingPort refusing;
    const struct {
        const char* host;
        std::vector<GateAddress> addresses;
        std::vector<std::string> failures; // empty: the gate receives the request
    } cases[] = {
        {"unsupported.test", {unsupportedAddress()}, {"Can't create new socket"}},
        {"refused-then-gate.test",
         {loopbackAddress(refusing.port()), loopbackAddress(gate.port())},
         {}},
        {"unsupported-then-refused.test",
         {unsupportedAddress(), loopbackAddress(refusing.port())},
         {"Asynchronous socket error 111"}},
    };
    makeSocket([&cases](const std::string& host, std::uint16_t port) {
        for (const auto& c : cases) {
            if (host == c.host) {
                return LookupResult{c.addresses, 0, ""};
            }
        }
        return resolveHost(host, port);
    });
    std::size_t ended = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        failures.clear();
        const std::string request = sampleRequest(c.host);
        send(c.host, gate.port(), request);
        ASSERT_TRUE(settled());
        EXPECT_EQ(failures, c.failures);
        if (!c.failures.empty()) { // then the next send works
            send("127.0.0.1", gate.port(), request);
            ASSERT_TRUE(settled());
        }
        ASSERT_TRUE(endedAt(gate, ++ended));
        EXPECT_EQ(gate.connections().back().received, request);
    }
}

// An address that never answers does not hold up the others: the next one is tried while it
// stays open, after 2 s or the time left shared among the addresses, whichever is less.
TEST_F(AsyncClientSocketTest, TriesTheNextAddressBesideOneThatDoesNotAnswer) {
    LoopbackGate gate;
    const FullBacklogPort full;
    const FullBacklogPort alsoFull;
    const struct {
        const char* host;
        std::vector<GateAddress> addresses;
        int timeout;
        std::chrono::milliseconds least; // the time it takes at least
        std::chrono::milliseconds most;  // ... and at most
        bool reaches;                    // the gate gets the request
    } cases[] = {
        // 2 s of timeout shared by two addresses: the second starts after 1 s
        {"silent-then-gate.test",
         {loopbackAddress(full.port()), loopbackAddress(gate.port())},
         2,
         900ms,
         1600ms,
         true},
        // 30 s of timeout: the second starts after the 2 s head start
        {"silent-then-gate-slowly.test",
         {loopbackAddress(full.port()), loopbackAddress(gate.port())},
         30,
         1900ms,
         2600ms,
         true},
        {"silent-twice.test",
         {loopbackAddress(full.port()), loopbackAddress(alsoFull.port())},
         2,
         1900ms,
         2600ms,
         false},
    };
    makeSocket([&cases](const std::string& host, std::uint16_t port) {
        for (const auto& c : cases) {
            if (host == c.host) {
                return LookupResult{c.addresses, 0, ""};
            }
        }
        return resolveHost(host, port);
    });
    std::size_t reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        clearReports();
        const std::string request = sampleRequest(c.host);
        send(c.host, gate.port(), request, gateTerms(c.timeout));
        const auto elapsed = timeToSettle();
        EXPECT_GE(elapsed, c.least);
        EXPECT_LT(elapsed, c.most);
        if (c.reaches) {
            ASSERT_TRUE(endedAt(gate, ++reached));
            EXPECT_EQ(gate.connections().back().received, request);
            EXPECT_EQ(delivered.size(), 1u);
        } else {
            EXPECT_EQ(failures, std::vector<std::string>{"Timed out after 2 s connecting to " +
                                                         std::string(c.host) + ":" +
                                                         std::to_string(gate.port())});
        }
    }
}

TEST_F(AsyncClientSocketTest, TwoPendingSendsEachReachTheirOwnGateOnce) {
    LoopbackGate first;
    LoopbackGate second;
    HeldLookups held(first.port());
    makeSocket(held.resolver());
    const std::string toFirst = sampleRequest("for the first gate");
    const std::string toSecond = sampleRequest("for the second gate");

    send("127.0.0.1", first.port(), toFirst);
    send("127.0.0.1", second.port(), toSecond);
    ASSERT_TRUE(endedAt(second, 1));
    EXPECT_EQ(first.ended(), 0u);
    ASSERT_TRUE(waitFor([&] { return socket->pendingAttempts() == 1; }));
    held.release();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(endedAt(first, 1));

    EXPECT_EQ(first.connections().size(), 1u);
    EXPECT_EQ(first.connections()[0].received, toFirst);
    EXPECT_EQ(second.connections().size(), 1u);
    EXPECT_EQ(second.connections()[0].received, toSecond);
    EXPECT_EQ(delivered, (std::vector<Delivered>{
                             {"127.0.0.1", second.port(), toSecond.size(), "HTTP/1.0 200 OK"},
                             {"127.0.0.1", first.port(), toFirst.size(), "HTTP/1.0 200 OK"}}));
}

TEST_F(AsyncClientSocketTest, SlowOrNarrowReaderReceivesALargeRequestWhole) {
    const struct {
        const char* name;
        std::size_t size;
        std::size_t readChunk;
        std::chrono::milliseconds pause;
    } cases[] = {
        // the system takes it in one go
        {"64 KB to a slow reader", 64 * 1024, 1024, 1ms},
        // more than the system takes at once: the rest goes out as it becomes writable
        {"16 MB to a narrow reader", 16 << 20, 64 * 1024, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        GateBehaviour reader;
        reader.receiveBuffer = 4096;
        reader.readChunk = c.readChunk;
        reader.pause = c.pause;
        LoopbackGate gate(reader);
        const std::string request = patternRequest(c.size);
        send("127.0.0.1", gate.port(), request, gateTerms(10));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(gate, 1));
        EXPECT_TRUE(gate.connections()[0].received == request)
            << gate.connections()[0].received.size() << " bytes received";
        EXPECT_EQ(delivered, (std::vector<Delivered>{
                                 {"127.0.0.1", gate.port(), request.size(), "HTTP/1.0 200 OK"}}));
        EXPECT_TRUE(failures.empty());
    }
}

TEST_F(AsyncClientSocketTest, AThousandSendsAreByteExactAndLeaveNoDescriptor) {
    constexpr std::size_t sends = 1000;
    LoopbackGate gate;
    const auto descriptorsBefore = openDescriptors();
    for (std::size_t i = 0; i < sends; ++i) {
        send("127.0.0.1", gate.port(), sampleRequest("send " + std::to_string(i)));
        ASSERT_TRUE(settled()) << "send " << i;
    }
    ASSERT_TRUE(endedAt(gate, sends));
    const auto connections = gate.connections();
    for (std::size_t i = 0; i < sends; ++i) {
        ASSERT_EQ(connections[i].received, sampleRequest("send " + std::to_string(i)));
    }
    EXPECT_EQ(delivered.size(), sends);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(holdsNoMoreDescriptorsThan(descriptorsBefore));
}

TEST_F(AsyncClientSocketTest, DeactivateClosesOnlyAnEstablishedConnection) {
    LoopbackGate gate;
    std::vector<GateAttempt*> standing;
    QObject::disconnect(socket.get(), &AsyncClientSocket::connected, nullptr, nullptr);
    QObject::connect(
        socket.get(), &AsyncClientSocket::connected,
        [&](AsyncClientSocket*, GateAttempt* attempt) { standing.push_back(attempt); });
    send("127.0.0.1", gate.port(), sampleRequest());
    ASSERT_TRUE(waitFor([&] { return !standing.empty(); }));
    EXPECT_EQ(socket->pendingAttempts(), 1u);

    socket->deactivate();
    EXPECT_EQ(socket->pendingAttempts(), 0u);
    ASSERT_TRUE(endedAt(gate, 1));
    EXPECT_EQ(gate.connections()[0].received, "");
    EXPECT_TRUE(gate.connections()[0].closedByClient);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(failures.empty());
}

// The window's send over the socket: a connection that an earlier send left standing unsent
// is dropped, as deactivate() drops it, and each gate of the name starts in table order, the
// failure of a later one raised once the earlier ones have started.
TEST_F(AsyncClientSocketTest, SendmessageStartsEachGateBeforeALaterGatesFailure) {
    LoopbackGate earlier;
    LoopbackGate gate;
    bool holding = true;
    QObject::disconnect(socket.get(), &AsyncClientSocket::connected, nullptr, nullptr);
    QObject::connect(socket.get(), &AsyncClientSocket::connected,
                     [&](AsyncClientSocket*, GateAttempt* attempt) {
                         if (!std::exchange(holding, false)) {
                             attempt->sendRequest();
                         }
                     });
    send("127.0.0.1", earlier.port(), sampleRequest());
    ASSERT_TRUE(waitFor([&] { return !holding; }));

    auto gates = std::make_unique<GatewayTable>();
    for (const char* host : {"127.0.0.1", ""}) {
        Gateway& record = gates->records[static_cast<std::size_t>(gates->count++)];
        record = testing::formGate("Gate", gate.port());
        record.host = host;
        record.timeout = 2;
    }
    MessageValues values;
    values.gateText = "Gate";
    values.phoneNumber = "89021234567";
    values.messageText = "Hi";
    TCyrCoder coder = sendConverter();
    const std::string request = composeRequest(gates->records[0], values, coder, FormEncoder{});
    CatalogueSecrets noSecrets("", [](const Gateway&) { return std::optional<std::string>(); });
    EXPECT_THROW_MSG(sendmessage(*gates, values, coder, FormEncoder{}, *socket, "", noSecrets),
                     std::string(kNoAddressMessage));

    ASSERT_TRUE(settled());
    EXPECT_EQ(delivered, (std::vector<Delivered>{
                             {"127.0.0.1", gate.port(), request.size(), "HTTP/1.0 200 OK"}}));
    ASSERT_TRUE(endedAt(gate, 1));
    EXPECT_EQ(gate.connections()[0].received, request);
    ASSERT_TRUE(endedAt(earlier, 1));
    EXPECT_EQ(earlier.connections()[0].received, "");
    EXPECT_TRUE(earlier.connections()[0].closedByClient);
}

TEST_F(AsyncClientSocketTest, DestroyedWithAttemptsUnderWayDropsThemAndLateLookups) {
    LoopbackGate gate;
    LoopbackGate heldGate;
    HeldLookups held(heldGate.port());
    makeSocket(held.resolver());
    const auto descriptorsBefore = openDescriptors();

    send("127.0.0.1", heldGate.port(), sampleRequest());
    send("127.0.0.1", gate.port(), sampleRequest());
    // the second attempt is delivered while the first one's lookup hangs
    ASSERT_TRUE(waitFor([&] { return socket->pendingAttempts() == 1; }));
    // a third one's lookup is under way, or its result waits in the event queue
    send("127.0.0.1", gate.port(), sampleRequest());
    socket.reset();
    held.release();
    QTest::qWait(200);

    EXPECT_EQ(heldGate.ended(), 0u);
    EXPECT_EQ(gate.ended(), 1u);
    EXPECT_TRUE(holdsNoMoreDescriptorsThan(descriptorsBefore));
}

// A lookup that never returns must not keep the process from ending.
int runHangingLookupChild(QCoreApplication& application) {
    auto* socket = new AsyncClientSocket(nullptr, [](const std::string&, std::uint16_t) {
        std::promise<void> never;
        never.get_future().wait();
        return LookupResult{};
    });
    socket->start(Delivery{"never.answers", 80, {}, sampleRequest(), {}});
    QTimer::singleShot(0, [&application, socket] {
        delete socket;
        application.quit();
    });
    return application.exec();
}

TEST(AsyncClientSocketExit, HangingLookupDoesNotDelayTheProcessExit) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromUtf8(hangingLookupChild.data(), hangingLookupChild.size())});
    ASSERT_TRUE(child.waitForFinished(waitMilliseconds)) << "the child waited for its lookup";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

} // namespace
} // namespace telvoro

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 2 && argv[1] == telvoro::hangingLookupChild) {
        return telvoro::runHangingLookupChild(application);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
