// telvoro-cli send against loopback gates and real servers (PHP's form handling, TLS).

#include "CliTestSupport.h"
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

// Waits, at most 10 s, until `gate` has ended `count` connections, and returns what each
// received.
std::vector<std::string> receivedBy(const LoopbackGate& gate, std::size_t count) {
    for (int i = 0; i < 1000 && gate.ended() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> requests;
    for (const auto& connection : gate.connections()) {
        requests.push_back(connection.received);
    }
    return requests;
}

class CliSend : public ::testing::Test {
protected:
    // gates.ini with the worked GateTwo at 127.0.0.1:`port` twice (with the lines `more`),
    // [NoHost] without a host and [Unresolvable], whose name has an empty label: the resolver
    // refuses it without asking a name server, so the test never leaves the machine.
    std::string catalogues(std::uint16_t port, const std::string& more = "") const {
        m_directory.write("opsoses.ini", "");
        m_directory.write("gates.ini",
                          "[Local]\nhost=127.0.0.1\nport=" + std::to_string(port) +
                              "\npath=/cgi/sms\nreferer=gatehost\nrussian=lang=ru\n"
                              "textfield=text\nencoding=CP1251\n" +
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
    EXPECT_EQ(result.status, 0);
    const std::string line =
        "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": no answer\n";
    EXPECT_EQ(result.out, line + line);
}

// A form handler of a common web stack, PHP's, reading what Telvoro sends.
class CliFormHandler : public ::testing::Test {
protected:
    CliFormHandler()
        : m_php("php",
                {"-q", "-S", "127.0.0.1:0", "-t", QString::fromStdString(m_root.path().string()),
                 QStringLiteral(TELVORO_CLI_FIXTURES "/form-handler.php")}) {
        const std::string port = std::to_string(m_php.port());
        const std::string server = "host=127.0.0.1\nport=" + port +
                                   "\nnumberfield=phone\n"
                                   "textfield=text\n";
        const std::string form = "contenttype=application/x-www-form-urlencoded\n";
        m_catalogues.write("opsoses.ini", "");
        m_catalogues.write(
            "gates.ini", "[KOI8 form]\n" + server + form + "path=/send.php\nencoding=KOI8R\n" +
                             "[UTF-8 form]\n" + server + form +
                             "path=/send.php\nencoding=UTF8\nhostheader=1\n" + "[Octet stream]\n" +
                             server + "path=/send.php\nencoding=KOI8R\n" + "[Query]\n" + server +
                             "method=GET\npath=/cgi-bin/sendsms?username=demo&password=x\n"
                             "encoding=utf-8\n");
    }

    // Sends "Привет" to 89021234567 through `gate` and returns what PHP found in the request.
    std::string sendThrough(const std::string& gate) {
        const CliResult result =
            runCli(withCatalogues(m_catalogues.path(), {"send", "--gate", gate, "--phone",
                                                        "89021234567", "--text", "Привет"}));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with("sent ")) << result.out;
        EXPECT_TRUE(result.out.ends_with(": HTTP/1.0 200 OK\n")) << result.out;
        const std::string log = readFile((m_root.path() / "form.log").string());
        std::filesystem::remove(m_root.path() / "form.log");
        return log;
    }

private:
    TempDirectory m_root;
    TempDirectory m_catalogues;
    ServerProcess m_php;
};

TEST_F(CliFormHandler, ReadsNumberAndTextFromTheFormOrTheQuery) {
    EXPECT_EQ(sendThrough("KOI8 form"),
              "POST phone=89021234567\nPOST text=\xF0\xD2\xC9\xD7\xC5\xD4\n--\n");
    EXPECT_EQ(sendThrough("UTF-8 form"), "POST phone=89021234567\nPOST text=Привет\n--\n");
    // labelled a stream of bytes, the body is no form to it
    EXPECT_EQ(sendThrough("Octet stream"), "--\n");
    EXPECT_EQ(sendThrough("Query"), "GET username=demo\nGET password=x\nGET phone=89021234567\n"
                                    "GET text=Привет\n--\n");
}

TEST(CliSendTls, DeliversToAVerifiedGateAndRefusesAnUnverifiedOne) {
    const TempDirectory directory;
    const TestCertificates certificates(directory.path());
    certificates.authority("trusted");
    const std::string certificate =
        certificates.certificate("gate", "trusted", "IP:127.0.0.1,DNS:localhost");
    const ServerProcess tls("python3",
                            {supportFile("tls_gate.py"), QString::fromStdString(certificate),
                             QString::fromStdString(certificates.key("gate"))});
    const std::string port = std::to_string(tls.port());
    directory.write("opsoses.ini", "");
    // the authority as a catalogue names it, relative to its directory
    directory.write("gates.ini", "[Secure]\nhost=localhost\nport=" + port +
                                     "\ntls=1\ncafile=trusted.pem\ntextfield=text\n"
                                     "[Unverified]\nhost=localhost\nport=" +
                                     port + "\ntls=1\ntextfield=text\n");
    const auto run = [&](const char* command, const char* gate) {
        return runCli(withCatalogues(directory.path(),
                                     {command, "--gate", gate, "--phone", "1", "--text", "hi"}));
    };

    const std::string request = run("compose", "Secure").out;
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(request), QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    const CliResult secure = run("send", "Secure");
    EXPECT_EQ(secure.status, 0) << secure.err;
    EXPECT_EQ(secure.out, "sent " + std::to_string(request.size()) + " bytes to localhost:" + port +
                              ": HTTP/1.0 200 OK sni=localhost sha1=" + digest + "\n");

    const CliResult unverified = run("send", "Unverified");
    EXPECT_EQ(unverified.status, 1);
    EXPECT_EQ(unverified.err, "TLS error: certificate verify failed: unable to get local issuer "
                              "certificate (localhost:" +
                                  port + ")\n");
    EXPECT_EQ(unverified.out, "");
}

// The program loads the TLS module from beside itself alone: a copy elsewhere finds none,
// although the build tree's module is still where it was made, and names it nowhere.
TEST(CliSendTls, LoadsTheModuleBesideTheProgramAndNoOther) {
    const TempDirectory directory;
    const auto copy = directory.path() / "telvoro-cli";
    std::filesystem::copy_file(TELVORO_CLI, copy);
    directory.write("opsoses.ini", "");
    directory.write("gates.ini", "[Secure]\nhost=127.0.0.1\nport=1\ntls=1\n");
    CliProgram program;
    program.path = copy.string();
    const CliResult result =
        runCli(withCatalogues(directory.path(),
                              {"send", "--gate", "Secure", "--phone", "1", "--text", "x"}),
               {}, program);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("TLS error: can't load the TLS module: " +
                                       directory.withSeparator()))
        << result.err;
    EXPECT_NE(result.err.find("cannot open shared object file"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(copy.string()).find(TELVORO_TLS_MODULE), std::string::npos)
        << "the program holds the build's module path";
}

} // namespace
} // namespace telvoro::testing
