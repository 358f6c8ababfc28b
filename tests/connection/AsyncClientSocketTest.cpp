#include "connection/AsyncClientSocket.h"

#include "ExpectThrowMessage.h"
#include "LoopbackGate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <regex>
#include <string_view>

namespace telvoro {
namespace {

using testing::GateBehaviour;
using testing::LoopbackGate;
using testing::openDescriptors;
using testing::RefusingPort;

constexpr int waitMilliseconds = 20000;
constexpr std::string_view hangingLookupChild = "--hanging-lookup-child";

// Runs the event loop until `done` holds, looking every millisecond, since some conditions
// change on a gate's thread; false when it still does not hold after 20 s.
bool waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(waitMilliseconds, &loop, &QEventLoop::quit);
    tick.start(1);
    if (!done()) {
        loop.exec();
    }
    return done();
}

// Whether the process comes back to no more descriptors than `before`; one that another
// thread holds for a moment does not count as kept.
::testing::AssertionResult holdsNoMoreDescriptorsThan(const std::vector<std::string>& before) {
    std::vector<std::string> now;
    if (waitFor([&] {
            now = openDescriptors();
            return now.size() <= before.size();
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(before) << " then " << ::testing::PrintToString(now);
}

std::string sampleRequest(std::string_view text = "hello") {
    const std::string body = "to=89021234567&text=" + std::string(text);
    return "POST /sms/send HTTP/1.0\r\n"
           "Content-type: application/octet-stream\r\n"
           "Referer: gatehost\r\n"
           "Content-length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n";
}

// Bytes that differ from one position to the next, so a lost or repeated piece shows.
std::string patternRequest(std::size_t size) {
    std::string request(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        request[i] = static_cast<char>(i % 251);
    }
    return request;
}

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

struct Sent {
    std::string host;
    std::uint16_t port = 0;
    std::size_t bytes = 0;
    bool operator==(const Sent&) const = default;
};

// A socket wired as the window wires it: the connect handler only forwards.
class AsyncClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override { makeSocket(resolveHost); }

    void makeSocket(HostResolver resolver) {
        socket = std::make_unique<AsyncClientSocket>(nullptr, std::move(resolver));
        QObject::connect(socket.get(), &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateConnection* connection) {
                             connection->sendRequestAndClose();
                         });
        QObject::connect(socket.get(), &AsyncClientSocket::failed,
                         [this](const std::string& message) { failures.push_back(message); });
        QObject::connect(socket.get(), &AsyncClientSocket::sent,
                         [this](const std::string& host, std::uint16_t port, std::size_t bytes) {
                             sent.push_back({host, port, bytes});
                         });
    }

    // What request composition does for one gate.
    void send(const std::string& host, std::uint16_t port, std::string request) {
        socket->deactivate();
        socket->setHost(host);
        socket->setPort(port);
        socket->activate(std::move(request));
    }

    [[nodiscard]] bool settled() const {
        return waitFor([this] { return socket->pendingAttempts() == 0; });
    }

    static bool endedAt(const LoopbackGate& gate, std::size_t connections) {
        return waitFor([&] { return gate.ended() >= connections; });
    }

    std::unique_ptr<AsyncClientSocket> socket;
    std::vector<std::string> failures;
    std::vector<Sent> sent;
};

TEST_F(AsyncClientSocketTest, DeliversEachRequestWholeOnItsOwnConnectionWithoutReading) {
    const struct {
        const char* name;
        std::string answer;
    } gates[] = {
        {"silent gate", ""},
        {"gate that answers at once", "HTTP/1.0 200 OK\r\nContent-length: 2\r\n\r\nOK"},
    };
    for (const auto& g : gates) {
        SCOPED_TRACE(g.name);
        sent.clear();
        GateBehaviour behaviour;
        behaviour.answer = g.answer;
        LoopbackGate gate(behaviour);
        const std::string first = sampleRequest("first");
        const std::string second = sampleRequest("second");

        send("127.0.0.1", gate.port(), first);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(gate, 1));
        send("127.0.0.1", gate.port(), second);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(gate, 2));

        const auto connections = gate.connections();
        ASSERT_EQ(connections.size(), 2u);
        EXPECT_EQ(connections[0].received, first);
        EXPECT_EQ(connections[1].received, second);
        EXPECT_TRUE(connections[0].closedByClient);
        EXPECT_TRUE(connections[1].closedByClient);
        EXPECT_EQ(sent, (std::vector<Sent>{{"127.0.0.1", gate.port(), first.size()},
                                           {"127.0.0.1", gate.port(), second.size()}}));
        EXPECT_TRUE(failures.empty());
    }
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
        {"unresolvable", "nowhere.invalid", 80, sampleRequest(),
         std::regex("Windows socket error: (.+) \\((-[0-9]+)\\), on API 'ASync Lookup'")},
        // more than both sides' buffers hold, so the reset meets a send
        {"reset by the peer", "127.0.0.1", resetting.port(), patternRequest(16 << 20),
         std::regex("Windows socket error: (Connection reset by peer \\(104\\)|Broken pipe "
                    "\\(32\\)), on API 'send'")},
    };
    std::size_t delivered = 0;
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        failures.clear();
        send(fault.host, fault.port, fault.request);
        ASSERT_TRUE(settled());
        ASSERT_EQ(failures.size(), 1u);
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(failures[0], parts, fault.message)) << failures[0];
        if (parts.size() == 3 && fault.host == "nowhere.invalid") {
            EXPECT_EQ(parts[1].str(), ::gai_strerror(std::stoi(parts[2].str())));
        }

        const std::string request = sampleRequest(fault.name);
        send("127.0.0.1", good.port(), request);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(good, ++delivered));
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
    std::size_t delivered = 0;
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
        ASSERT_TRUE(endedAt(gate, ++delivered));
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
    EXPECT_EQ(socket->pendingAttempts(), 1u);
    held.release();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(endedAt(first, 1));

    EXPECT_EQ(first.connections().size(), 1u);
    EXPECT_EQ(first.connections()[0].received, toFirst);
    EXPECT_EQ(second.connections().size(), 1u);
    EXPECT_EQ(second.connections()[0].received, toSecond);
    EXPECT_EQ(sent, (std::vector<Sent>{{"127.0.0.1", second.port(), toSecond.size()},
                                       {"127.0.0.1", first.port(), toFirst.size()}}));
}

TEST_F(AsyncClientSocketTest, SlowOrNarrowReaderReceivesALargeRequestWhole) {
    const struct {
        const char* name;
        std::size_t size;
        std::size_t readChunk;
        std::chrono::milliseconds pause;
    } cases[] = {
        // the system takes it in one go, and the close must not drop what it still holds
        {"64 KB to a slow reader", 64 * 1024, 1024, std::chrono::milliseconds(1)},
        // more than the system takes at once: the rest goes out as it becomes writable
        {"16 MB to a narrow reader", 16 << 20, 64 * 1024, std::chrono::milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        GateBehaviour reader;
        reader.receiveBuffer = 4096;
        reader.readChunk = c.readChunk;
        reader.pause = c.pause;
        LoopbackGate gate(reader);
        const std::string request = patternRequest(c.size);
        send("127.0.0.1", gate.port(), request);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(endedAt(gate, 1));
        EXPECT_TRUE(gate.connections()[0].received == request)
            << gate.connections()[0].received.size() << " bytes received";
        EXPECT_EQ(sent, (std::vector<Sent>{{"127.0.0.1", gate.port(), request.size()}}));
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
    EXPECT_EQ(sent.size(), sends);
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
    EXPECT_TRUE(sent.empty());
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
    if (argc == 2 && argv[1] == telvoro::hangingLookupChild) {
        return telvoro::runHangingLookupChild(application);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
