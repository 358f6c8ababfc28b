// telvoro-cli send judging the answers of REST gateways by okstatus, replyjson and messageid:
// against PHP's REST handler (its JSON made by json_encode) and loopback gates that chunk
// their answers as servers of today do.

#include "CliTestSupport.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro::testing {
namespace {

// The keys of a JSON gate, its server at 127.0.0.1:`port`.
std::string jsonGate(const std::string& name, std::uint16_t port, const std::string& keys) {
    return "[" + name + "]\nhost=127.0.0.1\nport=" + std::to_string(port) +
           "\nencoding=UTF8\nbodyformat=json\nbody={\"to\": \"{number}\", \"text\": \"{text}\"}\n" +
           keys;
}

struct AnswerCase {
    const char* name;
    std::string keys; // of the gate, after those of a JSON gate
    int status;
    std::string out; // after "sent N bytes to HOST:PORT: "; empty: no line
    std::string err;
};

// Runs each case's send through a gate of its own, named after the case.
void expectEach(const std::string& gates, const TempDirectory& catalogues, std::uint16_t port,
                std::initializer_list<AnswerCase> cases) {
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini", gates);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result =
            runCli(withCatalogues(catalogues.path(), {"send", "--gate", c.name, "--phone",
                                                      "89021234567", "--text", "Привет"}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_TRUE(result.out.starts_with("sent ")) << result.out;
            EXPECT_TRUE(result.out.ends_with(" bytes to 127.0.0.1:" + std::to_string(port) + ": " +
                                             c.out + "\n"))
                << result.out;
        }
    }
}

TEST(CliAnswer, ARestGatewaysJsonSaysWhetherItTookTheMessage) {
    TempDirectory root;
    TempDirectory catalogues;
    const ServerProcess php("php", {"-q", "-S", "127.0.0.1:0", "-t",
                                    QString::fromStdString(root.path().string()),
                                    QStringLiteral(TELVORO_CLI_FIXTURES "/api-handler.php")});
    const std::uint16_t port = php.port();
    const std::string status = "replyjson=/messages/0/status=0\n";
    const std::string id = "messageid=/messages/0/message-id\n";
    const AnswerCase error{"Error", "path=/api.php?answer=error\n" + status + id, 1, "",
                           "Gate Error answered \"HTTP/1.0 200 OK\" with /messages/0/status "
                           "\"4\"\n"};
    const AnswerCase sent{"Sent", "path=/api.php?answer=sent\n" + status + id, 0,
                          "HTTP/1.0 200 OK, id 0A0000001234ABCD", ""};
    const AnswerCase created{"Created",
                             "path=/api.php?answer=created\nokstatus=201-202\nmessageid=/id\n", 0,
                             "HTTP/1.0 201 Created, id 17", ""};
    const AnswerCase unlisted{"Unlisted", "path=/api.php?answer=created\nokstatus=200\n", 1, "",
                              "Gate Unlisted answered \"HTTP/1.0 201 Created\" not in 200\n"};
    const AnswerCase page{"Page", "path=/api.php?answer=page\n" + status, 1, "",
                          "Gate Page answered \"HTTP/1.0 200 OK\" without a JSON body\n"};
    const AnswerCase plain{"Plain", "path=/api.php\n" + id, 0, "HTTP/1.0 200 OK", ""};
    const AnswerCase missing{
        "Missing", "path=/api.php?answer=created\nreplyjson=/messages/0/status=0\n", 1, "",
        "Gate Missing answered \"HTTP/1.0 201 Created\" without "
        "/messages/0/status\n"};
    // a pointer into an array of 700, and a document cut by the 64 KiB that are read
    const AnswerCase many{"Many",
                          "path=/api.php?answer=many\nreplyjson=/messages/699/status=0\n"
                          "messageid=/messages/699/message-id\n",
                          0, "HTTP/1.0 200 OK, id 0A0000001234ABCD", ""};
    const AnswerCase oversized{"Oversized", "path=/api.php?answer=oversized\n" + status, 1, "",
                               "Gate Oversized answered \"HTTP/1.0 200 OK\" without a JSON "
                               "body\n"};
    const AnswerCase deep{"Deep",
                          "path=/api.php?answer=deep\nreplyjson=/status=0\nmessageid=/trace\n", 0,
                          "HTTP/1.0 200 OK", ""};
    const AnswerCase deepArray{"DeepArray", "path=/api.php?answer=deep\nreplyjson=/trace/0=0\n", 1,
                               "",
                               "Gate DeepArray answered \"HTTP/1.0 200 OK\" with /trace/0 an "
                               "array\n"};
    std::string gates;
    for (const AnswerCase* c : {&error, &sent, &created, &unlisted, &page, &plain, &missing, &many,
                                &oversized, &deep, &deepArray}) {
        gates += jsonGate(c->name, port, c->keys);
    }
    expectEach(
        gates, catalogues, port,
        {error, sent, created, unlisted, page, plain, missing, many, oversized, deep, deepArray});
}

// Servers of today chunk their answers, even to HTTP/1.0, and split them where they please:
// the body is judged de-chunked, its JSON whole.
TEST(CliAnswer, AChunkedJsonAnswerIsJudgedWhole) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n";
    LoopbackGate taken(
        GateBehaviour{.answer = head + "9\r\n{\"status\"\r\n5\r\n: \"0\"\r\n"
                                       "10\r\n, \"id\": \"sms-42\"\r\n1\r\n}\r\n0\r\n\r\n"});
    LoopbackGate refused(
        GateBehaviour{.answer = head + "b\r\n{\"status\": \r\n4\r\n\"14\"\r\n1\r\n}\r\n0\r\n\r\n"});
    // a chunk cut by the gate's close, the JSON with it
    LoopbackGate cut(GateBehaviour{.answer = head + "20\r\n{\"status\": \"0\""});
    const std::string keys = "path=/sms\nreplyjson=/status=0\nmessageid=/id\n";
    TempDirectory catalogues;
    const std::string gates = jsonGate("Taken", taken.port(), keys) +
                              jsonGate("Refused", refused.port(), keys) +
                              jsonGate("Cut", cut.port(), keys);
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini", gates);
    const struct {
        const char* gate;
        std::uint16_t port;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"Taken", taken.port(), 0, "HTTP/1.1 200 OK, id sms-42", ""},
        {"Refused", refused.port(), 1, "",
         "Gate Refused answered \"HTTP/1.1 200 OK\" with /status \"14\"\n"},
        {"Cut", cut.port(), 1, "", "Gate Cut answered \"HTTP/1.1 200 OK\" without a JSON body\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        const CliResult result =
            runCli(withCatalogues(catalogues.path(), {"send", "--gate", c.gate, "--phone",
                                                      "89021234567", "--text", "hi"}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out.empty() ? std::string()
                                            : "sent 129 bytes to 127.0.0.1:" +
                                                  std::to_string(c.port) + ": " + c.out + "\n");
    }
}

// A key that no answer could be judged by stops the send before anything goes out.
TEST(CliAnswer, AnAnswerKeyThatDoesNotParseSendsNothing) {
    LoopbackGate gate;
    TempDirectory catalogues;
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini", jsonGate("Api", gate.port(), "path=/sms\nokstatus=2xx\n"));
    const CliResult result = runCli(withCatalogues(
        catalogues.path(), {"send", "--gate", "Api", "--phone", "89021234567", "--text", "hi"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Gate Api: okstatus=2xx is no list of HTTP statuses such as 200-202,204\n");
    EXPECT_EQ(gate.ended(), 0u);
}

} // namespace
} // namespace telvoro::testing
