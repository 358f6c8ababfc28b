// The client socket over TLS against a real TLS server (tls_gate.py) whose certificates an
// authority made at test time issued.
#include "ServerProcess.h"
#include "SocketFixture.h"
#include "TempDirectory.h"
#include "tls/TlsSession.h"

#include <QCryptographicHash>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

using namespace std::chrono_literals;

// What tls_gate.py answers to `request` when the client named `sni` (or "-" for none).
std::string tlsGateAnswer(const std::string& request, const std::string& sni) {
    // The digest covers the whole request, header and final CR LF included, so comparing this line
    // with the status line received shows whether the server got exactly the bytes that were sent.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(request), QCryptographicHash::Sha1);
    return "HTTP/1.0 200 OK sni=" + sni + " sha1=" + digest.toHex().toStdString();
}

// Shares two TLS servers among all tests of the suite. Both certificates come from the authority
// "trusted"; they differ in the names they bear, so a test chooses between a good gate and a name
// mismatch by port, and between a known and an unknown issuer by cafile.
class TlsConnection : public SocketFixture {
protected:
    // The order matters: the directory holds every file, an authority must exist before it issues
    // a certificate, and a server is started with its certificate and key already written.
    static void SetUpTestSuite() {
        s_directory = std::make_unique<TempDirectory>();
        const TestCertificates certificates(s_directory->path());
        certificates.authority("trusted");
        certificates.authority("other");
        certificates.certificate("gate", "trusted", "IP:127.0.0.1,DNS:localhost");
        certificates.certificate("elsewhere", "trusted", "DNS:elsewhere.test");
        const auto start = [&](const std::string& name) {
            return std::make_unique<ServerProcess>(
                "python3",
                QStringList{supportFile("tls_gate.py"),
                            QString::fromStdString(s_directory->withSeparator() + name + ".pem"),
                            QString::fromStdString(certificates.key(name))});
        };
        s_gate = start("gate");
        s_elsewhere = start("elsewhere");
    }
    // The reverse of the set-up: the servers stop before the directory with their certificates
    // goes away.
    static void TearDownTestSuite() {
        s_elsewhere.reset();
        s_gate.reset();
        s_directory.reset();
    }

    // Turns the plain terms of gateTerms() into TLS ones; the timeout of 2 s is what the tests
    // below measure against unless they pass their own.
    static DeliveryTerms tlsTerms(const std::string& caFile, int timeoutSeconds = 2) {
        DeliveryTerms terms = gateTerms(timeoutSeconds);
        terms.tls = true;
        terms.caFile = caFile;
        return terms;
    }
    static std::string authority(const char* name) {
        return s_directory->withSeparator() + name + ".pem";
    }

    // Static because the suite's set-up and tear-down are static functions, while gtest makes a
    // new fixture object for each test.
    static std::unique_ptr<TempDirectory> s_directory;
    static std::unique_ptr<ServerProcess> s_gate;
    static std::unique_ptr<ServerProcess> s_elsewhere;
};

std::unique_ptr<TempDirectory> TlsConnection::s_directory;
std::unique_ptr<ServerProcess> TlsConnection::s_gate;
std::unique_ptr<ServerProcess> TlsConnection::s_elsewhere;

TEST_F(TlsConnection, DeliversOverAVerifiedConnectionNamingTheHost) {
    const struct {
        const char* name;
        const char* host;
        std::string caFile;
        std::string sni;
    } cases[] = {
        {"an address: verified, no SNI", "127.0.0.1", authority("trusted"), "-"},
        {"a name: verified and sent as SNI", "localhost", authority("trusted"), "localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        // The case's name goes into the text, so the two requests have different digests and an
        // answer to the first cannot pass for one to the second.
        const std::string request = sampleRequest(c.name);
        send(c.host, s_gate->port(), request, tlsTerms(c.caFile));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(failures.empty()) << failures[0];
        EXPECT_EQ(delivered, (std::vector<Delivered>{{c.host, s_gate->port(), request.size(),
                                                      tlsGateAnswer(request, c.sni)}}));
    }
}

TEST_F(TlsConnection, RefusesAGateThatItCannotVerify) {
    const std::string gate = std::to_string(s_gate->port());
    const std::string elsewhere = std::to_string(s_elsewhere->port());
    // The first two cases fail on the chain, as the issuer is not among the authorities consulted.
    // The last two have a good chain but a certificate for elsewhere.test alone, and the message
    // depends on whether the host was given as a name or as an address.
    const struct {
        const char* name;
        const char* host;
        std::uint16_t port;
        std::string caFile;
        std::string failure;
    } cases[] = {
        {"another authority", "127.0.0.1", s_gate->port(), authority("other"),
         "TLS error: certificate verify failed: unable to get local issuer certificate "
         "(127.0.0.1:" +
             gate + ")"},
        {"no cafile: the system's authorities alone", "127.0.0.1", s_gate->port(), "",
         "TLS error: certificate verify failed: unable to get local issuer certificate "
         "(127.0.0.1:" +
             gate + ")"},
        {"a certificate for another name", "localhost", s_elsewhere->port(), authority("trusted"),
         "TLS error: certificate verify failed: hostname mismatch (localhost:" + elsewhere + ")"},
        {"a certificate for no address", "127.0.0.1", s_elsewhere->port(), authority("trusted"),
         "TLS error: certificate verify failed: IP address mismatch (127.0.0.1:" + elsewhere + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        send(c.host, c.port, sampleRequest(), tlsTerms(c.caFile));
        ASSERT_TRUE(settled());
        EXPECT_EQ(failures, std::vector<std::string>{c.failure});
        // Never cleared in this test, so it covers all cases so far: no request may be reported as
        // delivered once verification has failed.
        EXPECT_TRUE(delivered.empty());
    }
}

TEST_F(TlsConnection, ACafileThatCannotBeReadWinsOverARefusedConnection) {
    const RefusingPort nobody;
    const std::string missing = s_directory->withSeparator() + "missing.pem";
    const std::string empty = s_directory->write("empty.pem", "").string();
    const std::string noCertificate =
        s_directory->write("text.pem", "certificates go here\n").string();
    for (const std::string& caFile : {missing, empty, noCertificate}) {
        SCOPED_TRACE(caFile);
        clearReports();
        // the refused connection comes first, and says nothing
        send("127.0.0.1", nobody.port(), sampleRequest(), tlsTerms(caFile));
        ASSERT_TRUE(settled());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(std::regex_match(failures[0],
                                     std::regex("TLS error: can't read certificate authorities "
                                                "from " +
                                                caFile + ": .+ \\(127\\.0\\.0\\.1:[0-9]+\\)")))
            << failures[0];
    }
    EXPECT_NE(failures[0].find("no certificate or crl found"), std::string::npos) << failures[0];
}

// The connection starts while the session is being made, which a large file of authorities
// makes take long: the handshake waits for the session, and authorities that turn out broken
// end the attempt with their own failure, after a connection has stood (the gate sees it,
// and no byte of it) or every address has failed.
TEST_F(TlsConnection, AConnectionMadeEarlyWaitsForTheAuthorities) {
    std::ostringstream read;
    read << std::ifstream(authority("trusted"), std::ios::binary).rdbuf();
    const std::string trusted = read.str();
    std::string many;
    while (many.size() + trusted.size() < 900 * 1024) {
        many += trusted;
    }
    const std::string manyFile = s_directory->write("many.pem", many).string();
    const std::string brokenFile =
        s_directory
            ->write("broken.pem",
                    many + "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n")
            .string();

    const std::string request = sampleRequest();
    send("127.0.0.1", s_gate->port(), request, tlsTerms(manyFile));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(failures.empty()) << failures[0];
    EXPECT_EQ(delivered, (std::vector<Delivered>{{"127.0.0.1", s_gate->port(), request.size(),
                                                  tlsGateAnswer(request, "-")}}));

    LoopbackGate listening;
    const RefusingPort nobody;
    for (const std::uint16_t port : {listening.port(), nobody.port()}) {
        SCOPED_TRACE(port);
        clearReports();
        send("127.0.0.1", port, sampleRequest(), tlsTerms(brokenFile));
        ASSERT_TRUE(settled());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(std::regex_match(
            failures[0],
            std::regex("TLS error: can't read certificate authorities "
                       "from " +
                       brokenFile + ": .+ \\(127\\.0\\.0\\.1:" + std::to_string(port) + "\\)")))
            << failures[0];
    }
    ASSERT_TRUE(endedAt(listening, 1));
    EXPECT_EQ(listening.connections()[0].received, "");
    EXPECT_TRUE(listening.connections()[0].closedByClient);
}

// A cafile that is no regular file of at most 1 MiB is never read, and never waited for: a
// FIFO that nobody writes to would block a plain read for ever.
TEST_F(TlsConnection, ACafileThatIsNoSmallRegularFileFailsAtOnce) {
    const RefusingPort nobody;
    const std::string fifo = s_directory->withSeparator() + "authorities.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = s_directory->withSeparator() + "large.pem";
    // Starts as a copy of a valid authority, so the size is the only thing wrong with it. Growing
    // it to 113 << 20 = 118,489,088 bytes puts it far over the limit of 1 MiB.
    std::filesystem::copy_file(authority("trusted"), large);
    std::filesystem::resize_file(large, 113 << 20);
    for (const std::string& caFile : {fifo, std::string("/dev/zero"), large}) {
        SCOPED_TRACE(caFile);
        clearReports();
        send("127.0.0.1", nobody.port(), sampleRequest(), tlsTerms(caFile));
        // One second is below the 2 s timeout of these terms, so a file that was waited for until
        // the timeout would fail here.
        EXPECT_LT(timeToSettle(), 1s);
        EXPECT_EQ(failures, std::vector<std::string>{"cafile " + caFile +
                                                     " is not a regular file of at most 1 MiB"});
    }
}

// The authorities are read on a worker within the gate's timeout: one that never comes (a
// file on a mount that hangs, a slow resolver and disk) times out as a connection does, and
// the event loop runs on meanwhile.
TEST_F(TlsConnection, PreparingTheConnectionIsBoundedByTheTimeout) {
    const RefusingPort nobody;
    // Replaces the socket from SetUp() with one whose resolver takes 3 s, three times the timeout
    // of 1 s used below. Settling within 1.5 s therefore shows that the attempt ended by its
    // timeout and did not wait for the resolver.
    makeSocket([](const std::string& host, std::uint16_t port) {
        std::this_thread::sleep_for(3s);
        return resolveHost(host, port);
    });
    send("127.0.0.1", nobody.port(), sampleRequest(), tlsTerms(authority("trusted"), 1));
    bool loopRan = false;
    // Can fire only while timeToSettle() runs the event loop, 100 ms into the wait, so it shows
    // that the slow resolver does not block that loop.
    QTimer::singleShot(100, [&] { loopRan = true; });
    EXPECT_LT(timeToSettle(), 1500ms);
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(failures, std::vector<std::string>{"Timed out after 1 s connecting to 127.0.0.1:" +
                                                 std::to_string(nobody.port())});
}

// 100 by default; the label "long" runs 1,000 (TELVORO_TLS_SENDS), as CI does.
TEST_F(TlsConnection, ManySendsAreByteExactAndLeaveNoDescriptor) {
    const char* configured = std::getenv("TELVORO_TLS_SENDS");
    // A value that is no number makes stoul() throw, which fails the test rather than running the
    // default count.
    const std::size_t sends = configured != nullptr ? std::stoul(configured) : 100;
    // Taken when the servers run and the fixture's socket exists, so only what the sends leave
    // open counts as extra.
    const auto descriptorsBefore = openDescriptors();
    for (std::size_t i = 0; i < sends; ++i) {
        const std::string request = sampleRequest("send " + std::to_string(i));
        send("127.0.0.1", s_gate->port(), request, tlsTerms(authority("trusted")));
        ASSERT_TRUE(settled()) << "send " << i;
        // The list is not cleared between sends, so its size counts them: after the send with i =
        // 4 it must hold 5 entries, which rules out a lost or doubled report.
        ASSERT_EQ(delivered.size(), i + 1);
        ASSERT_EQ(delivered.back().statusLine, tlsGateAnswer(request, "-"));
    }
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(holdsNoMoreDescriptorsThan(descriptorsBefore));
}

// Sessions share what was made of a file's authorities for as long as it holds the same
// bytes: one that now holds another authority's is trusted for what it says now.
TEST_F(TlsConnection, TrustsWhatTheCafileHoldsNow) {
    const std::string caFile = s_directory->withSeparator() + "changing.pem";
    const std::string port = std::to_string(s_gate->port());
    const struct {
        const char* holding;
        std::vector<std::string> failures;
    } steps[] = {
        {"trusted", {}},
        {"other",
         {"TLS error: certificate verify failed: unable to get local issuer certificate "
          "(127.0.0.1:" +
          port + ")"}},
        {"trusted", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.holding);
        clearReports();
        std::filesystem::copy_file(authority(step.holding), caFile,
                                   std::filesystem::copy_options::overwrite_existing);
        send("127.0.0.1", s_gate->port(), sampleRequest(), tlsTerms(caFile));
        ASSERT_TRUE(settled());
        EXPECT_EQ(failures, step.failures);
        EXPECT_EQ(delivered.size(), step.failures.empty() ? 1U : 0U);
    }
}

// Many sessions made at once on their workers, under two names for the same authorities,
// each verify their gate and deliver their own bytes.
TEST_F(TlsConnection, SessionsMadeAtOnceEachDeliverTheirOwnBytes) {
    const std::string copy = s_directory->withSeparator() + "trusted-copy.pem";
    std::filesystem::copy_file(authority("trusted"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i) {
        const std::string request = sampleRequest("at once " + std::to_string(i));
        expected.push_back(tlsGateAnswer(request, "-"));
        socket->start(Delivery{"127.0.0.1",
                               s_gate->port(),
                               tlsTerms(i % 2 == 0 ? authority("trusted") : copy),
                               request,
                               {}});
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(failures, std::vector<std::string>{});
    std::vector<std::string> answers;
    for (const Delivered& each : delivered) {
        answers.push_back(each.statusLine);
    }
    std::ranges::sort(answers);
    std::ranges::sort(expected);
    EXPECT_EQ(answers, expected);
}

// A session whose name to verify cannot be set must not go on to check the chain alone.
TEST(TlsSession, RefusesToStartWithoutTheNameToVerify) {
    // A connected pair gives start() a valid descriptor, so a failure cannot be blamed on a bad
    // one.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::unique_ptr<TlsSession> session = openTlsSession("", "");
    try {
        session->start(pair[0], "");
        ADD_FAILURE() << "the session started without a name to verify";
    } catch (const TlsError& error) {
        // Compares only the beginning, because the reason that follows comes from elsewhere. An
        // exception of another type is not caught here and fails the test.
        EXPECT_TRUE(std::string_view(error.what())
                        .starts_with("can't set the name the certificate must bear: "))
            << error.what();
    }
    ::close(pair[0]);
    ::close(pair[1]);
}

} // namespace
} // namespace telvoro::testing
