#include "connection/AsyncClientSocket.h"

#include "ExpectThrowMessage.h"
#include "LoopbackGate.h"
#include "SocketFixture.h"
#include "connection/TlsSession.h"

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

TEST_F(AsyncClientSocketTest, EachKindOfGateGivesItsOutcomeWithinItsTimeout) {
    const std::string longAnswer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(200 * 1024, 'x');
    const struct {
        const char* name;
        GateBehaviour gate;
        DeliveryTerms terms;
        std::string request = sampleRequest();
        std::optional<std::string> statusLine; // delivered with it; failed otherwise
        std::string failure = {};              // PORT stands for the gate's port
    } cases[] = {
        {"answers 200", GateBehaviour(), gateTerms(), sampleRequest(), "HTTP/1.0 200 OK"},
        {"answers 403", answering("HTTP/1.1 403 Forbidden\r\n\r\ngo away"), gateTerms(),
         sampleRequest(), std::nullopt, "Gate Gate answered \"HTTP/1.1 403 Forbidden\""},
        {"answers no HTTP", answering("OK 1 queued\n"), gateTerms(), sampleRequest(),
         "OK 1 queued"},
        {"answers 200 without the reply string", answering("HTTP/1.1 200 OK\r\n\r\nwrong password"),
         gateTerms(2, "accepted"), sampleRequest(), std::nullopt,
         "Gate Gate answered \"HTTP/1.1 200 OK\" without \"accepted\""},
        {"answers 500 with the reply string", answering("HTTP/1.1 500 Oops\r\n\r\naccepted"),
         gateTerms(2, "accepted"), sampleRequest(), "HTTP/1.1 500 Oops"},
        {"answers slowly within the timeout",
         [] {
             GateBehaviour slow;
             slow.answerDelay = 1200ms;
             return slow;
         }(),
         gateTerms(2), sampleRequest(), "HTTP/1.0 200 OK"},
        {"answers more than 64 KiB", answering(longAnswer), gateTerms(), sampleRequest(),
         "HTTP/1.0 200 OK"},
        {"holds the reply string beyond 64 KiB", answering(longAnswer + "accepted"),
         gateTerms(2, "accepted"), sampleRequest(), std::nullopt,
         "Gate Gate answered \"HTTP/1.0 200 OK\" without \"accepted\""},
        {"reads and never answers",
         [] {
             GateBehaviour silent;
             silent.answers = false;
             return silent;
         }(),
         gateTerms(1), sampleRequest(), ""},
        {"never answers while the reply string is looked for",
         [] {
             GateBehaviour silent;
             silent.answers = false;
             return silent;
         }(),
         gateTerms(1, "accepted"), sampleRequest(), std::nullopt,
         "Gate Gate gave no answer with \"accepted\""},
        {"resets while answering",
         [] {
             GateBehaviour resetting = answering("HTTP/1.1 200 OK\r\nContent-le");
             resetting.resetAfterAnswer = true;
             return resetting;
         }(),
         gateTerms(), sampleRequest(), "HTTP/1.1 200 OK"},
        {"resets before answering",
         [] {
             GateBehaviour resetting = answering("");
             resetting.resetAfterAnswer = true;
             return resetting;
         }(),
         gateTerms(), sampleRequest(), std::nullopt,
         "Windows socket error: Connection reset by peer (104), on API 'recv'"},
        // more than both sides' buffers hold, so that the writing stops
        {"accepts and never reads",
         [] {
             GateBehaviour deaf;
             deaf.reads = false;
             return deaf;
         }(),
         gateTerms(1), patternRequest(32 << 20), std::nullopt,
         "Timed out after 1 s sending to 127.0.0.1:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        delivered.clear();
        LoopbackGate gate(c.gate);
        send("127.0.0.1", gate.port(), c.request, c.terms);
        EXPECT_LT(timeToSettle(), std::chrono::seconds(c.terms.timeoutSeconds + 1));
        if (c.statusLine) {
            EXPECT_EQ(delivered, (std::vector<Delivered>{
                                     {"127.0.0.1", gate.port(), c.request.size(), *c.statusLine}}));
            EXPECT_TRUE(failures.empty()) << failures[0];
        } else {
            std::string failure = c.failure;
            if (const auto at = failure.find("PORT"); at != std::string::npos) {
                failure.replace(at, 4, std::to_string(gate.port()));
            }
            EXPECT_EQ(failures, std::vector<std::string>{failure});
            EXPECT_TRUE(delivered.empty());
        }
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

TEST_F(AsyncClientSocketTest, EmptyHostRaisesBeforeAnyNetworkActivity) {
    LoopbackGate gate;
    EXPECT_THROW_MSG(send("", gate.port(), sampleRequest()), "No address specified");
    EXPECT_EQ(socket->pendingAttempts(), 0u);

    send("127.0.0.1", gate.port(), sampleRequest());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(endedAt(gate, 1));
    EXPECT_EQ(gate.connections()[0].received, sampleRequest());
    EXPECT_TRUE(failures.empty());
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
    std::vector<GateConnection*> standing;
    QObject::disconnect(socket.get(), &AsyncClientSocket::connected, nullptr, nullptr);
    QObject::connect(
        socket.get(), &AsyncClientSocket::connected,
        [&](AsyncClientSocket*, GateConnection* connection) { standing.push_back(connection); });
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
    socket->setHost("never.answers");
    socket->setPort(80);
    socket->activate(sampleRequest());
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
    telvoro::setTlsModulePath(TELVORO_TLS_MODULE);
    if (argc == 2 && argv[1] == telvoro::hangingLookupChild) {
        return telvoro::runHangingLookupChild(application);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
