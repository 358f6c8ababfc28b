// telvoro-cli send against loopback gates and real servers (PHP's form handling, TLS).

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "TempDirectory.h"

#include <QCryptographicHash>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

class CliSend : public ::testing::Test {
protected:
    // gates.ini with the worked GateTwo at 127.0.0.1:`port` twice (with the lines `more`),
    // [NoHost] without a host and [Unresolvable], whose name has an empty label: the resolver
    // refuses it without asking a name server, so the test never leaves the machine.
    std::string catalogues(std::uint16_t port, const std::string& more = "") const {
        m_directory.write("opsoses.ini", "");
        m_directory.write(
            "gates.ini",
            loopbackGateSection("Local", port,
                                {"path=/cgi/sms", "referer=gatehost", "russian=lang=ru",
                                 "textfield=text", "encoding=CP1251"}) +
                more + "[Local]\n[NoHost]\n[Unresolvable]\nhost=gate..invalid\n");
        return m_directory.path();
    }
    static Args send(const std::string& gate) {
        return {"send",        "--gate", gate,       "--phone",
                "89021234567", "--text", "Hi there", "--russian"};
    }

private:
    TempDirectory m_directory;
};

TEST_F(CliSend, DeliversEachRequestWholeOverItsOwnConnectionAndPrintsTheAnswer) {
    LoopbackGate gate;
    const std::string directory = catalogues(gate.port());
    const CliResult result = runCli(withCatalogues(directory, send("Local")));
    EXPECT_EQ(result.status, 0);
    const std::string line =
        "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": HTTP/1.0 200 OK\n";
    EXPECT_EQ(result.out, line + line); // two records of the name
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(receivedBy(gate, 2), (std::vector<std::string>{kGateTwoRequest, kGateTwoRequest}));
}

TEST_F(CliSend, FailsWithTheSocketsMessage) {
    const RefusingPort refusing;
    const std::string directory = catalogues(refusing.port());

    const CliResult refused = runCli(withCatalogues(directory, send("Local")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Asynchronous socket error 111\nAsynchronous socket error 111\n");
    EXPECT_EQ(refused.out, "");

    const CliResult noHost = runCli(withCatalogues(directory, send("NoHost")));
    EXPECT_EQ(noHost.status, 1);
    EXPECT_EQ(noHost.err, "No address specified\n");

    const CliResult unresolvable = runCli(withCatalogues(directory, send("Unresolvable")));
    EXPECT_EQ(unresolvable.status, 1);
    EXPECT_TRUE(unresolvable.err.starts_with("Windows socket error: ")) << unresolvable.err;
    EXPECT_TRUE(unresolvable.err.ends_with("), on API 'ASync Lookup'\n")) << unresolvable.err;
}

TEST_F(CliSend, ARejectionFailsWithTheGatesStatusLine) {
    GateBehaviour forbidding;
    forbidding.answer = "HTTP/1.1 403 Forbidden\r\n\r\n";
    LoopbackGate gate(forbidding);
    const CliResult forbidden = runCli(withCatalogues(catalogues(gate.port()), send("Local")));
    EXPECT_EQ(forbidden.status, 1);
    EXPECT_EQ(forbidden.err, "Gate Local answered \"HTTP/1.1 403 Forbidden\"\n"
                             "Gate Local answered \"HTTP/1.1 403 Forbidden\"\n");
    EXPECT_EQ(forbidden.out, "");

    LoopbackGate ok;
    const CliResult unconfirmed =
        runCli(withCatalogues(catalogues(ok.port(), "replystring=accepted\n"), send("Local")));
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_EQ(unconfirmed.err, "Gate Local answered \"HTTP/1.0 200 OK\" without \"accepted\"\n"
                               "Gate Local answered \"HTTP/1.0 200 OK\" without \"accepted\"\n");
    EXPECT_EQ(unconfirmed.out, "");
}

TEST_F(CliSend, TimeoutReplacesEveryGatesOwn) {
    GateBehaviour silent;
    silent.answers = false;
    LoopbackGate gate(silent);
    const std::string directory = catalogues(gate.port(), "timeout=30\n");
    Args args = send("Local");
    args.insert(args.end(), {"--timeout", "1"});
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = runCli(withCatalogues(directory, args));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result.status, 3);
    const std::string line = "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) +
                             ": not confirmed: no answer within 1 s\n";
    EXPECT_EQ(result.out, line + line);
}

// A gate that keeps the connection open after a whole answer: the send ends with the answer,
// long before the gate's timeout of 10 s would end it.
TEST_F(CliSend, EndsWithAWholeAnswerOnAConnectionKeptOpen) {
    GateBehaviour keeping;
    keeping.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK";
    keeping.keepsOpen = true;
    LoopbackGate gate(keeping);
    const auto start = std::chrono::steady_clock::now();
    const CliResult result =
        runCli(withCatalogues(catalogues(gate.port(), "timeout=10\n"), send("Local")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string line =
        "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": HTTP/1.1 200 OK\n";
    EXPECT_EQ(result.out, line + line);
}

// Gates as web servers of today answer, through PHP's own server (gate-answers.php): each
// outcome with its line and exit status.
class CliOutcome : public ::testing::Test {
protected:
    CliOutcome()
        : m_php("php", {"-q", "-S", "127.0.0.1:0", "-t", QString::fromStdString(m_root.path()),
                        QStringLiteral(TELVORO_CLI_FIXTURES "/gate-answers.php")}) {
        m_catalogues.write("opsoses.ini", "");
        m_catalogues.write("gates.ini", m_sections);
    }

    // A section [NAME] on the PHP server with `keys`, for the next run.
    void gate(const std::string& name, const std::string& keys) {
        m_sections += loopbackGateSection(name, m_php.port(), {"textfield=text"}) + keys;
        m_catalogues.write("gates.ini", m_sections);
    }
    CliResult send(const std::string& gate) {
        return runCli(withCatalogues(m_catalogues.path(), {"send", "--gate", gate, "--phone",
                                                           "89021234567", "--text", "hi"}));
    }
    [[nodiscard]] std::string server() const { return "127.0.0.1:" + std::to_string(m_php.port()); }

private:
    TempDirectory m_root;
    TempDirectory m_catalogues;
    ServerProcess m_php;
    std::string m_sections;
};

TEST_F(CliOutcome, EachAnswerGivesItsLineAndStatus) {
    // "принято" as the catalogue holds it, in Windows-1251
    gate("Utf8", "path=/accepted.php\nencoding=UTF8\nreplystring=\xEF\xF0\xE8\xED\xFF\xF2\xEE\n");
    gate("Refused", "path=/refused.php\nreplystring=accepted\n");
    gate("Redirect", "path=/redirect.php\n");
    gate("Secure", "path=/secure.php\n");
    gate("Lower", "method=get\npath=/form.php\n");
    const struct {
        const char* gate;
        int status;
        std::string out; // after "sent N bytes to HOST:PORT: "
        std::string err;
    } cases[] = {
        {"Utf8", 0, "HTTP/1.0 200 OK", ""},
        {"Refused", 1, "", "Gate Refused answered \"HTTP/1.0 500 Internal Server Error\"\n"},
        {"Redirect", 3, "not confirmed: HTTP/1.0 302 Found, to /login?next=1", ""},
        {"Secure", 3,
         "not confirmed: HTTP/1.0 301 Moved Permanently, to https://127.0.0.1/secure.php; the "
         "gate moved to https: set tls=1",
         ""},
        // PHP's server closes without a byte on a request line it refuses
        {"Lower", 3, "not confirmed: no answer", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        const CliResult result = send(c.gate);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_TRUE(result.out.starts_with("sent ")) << result.out;
            EXPECT_TRUE(result.out.ends_with(" bytes to " + server() + ": " + c.out + "\n"))
                << result.out;
        }
    }
}

// With several requests, a failure outweighs a send not confirmed, which outweighs delivery.
// Two sections of one name are two records of the first one's values; the gate answers them
// in turn.
TEST_F(CliOutcome, SeveralRequestsExitWithTheLeastGoodOutcome) {
    const struct {
        const char* answers;
        int status;
    } cases[] = {{"200,302", 3}, {"302,500", 1}, {"500,200", 1}, {"200", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        const std::string name = std::string("Turns ") + c.answers;
        gate(name, std::string("path=/turns.php?answers=") + c.answers + "\n");
        gate(name, "");
        const CliResult result = send(name);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        if (std::string_view(c.answers).starts_with("200,302")) {
            EXPECT_NE(result.out.find(": HTTP/1.0 200 OK\n"), std::string::npos) << result.out;
            EXPECT_NE(result.out.find(": not confirmed: HTTP/1.0 302 Found, to /login?next=1\n"),
                      std::string::npos)
                << result.out;
        }
    }
}

} // namespace
} // namespace telvoro::testing
