// telvoro-cli send judging the answers of REST gateways by okstatus, replyjson and messageid:
// against PHP's REST handler (its JSON made by json_encode) and loopback gates that chunk
// their answers as servers of today do.

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "TempDirectory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace telvoro::testing {
namespace {

// The keys of a JSON gate, its server at 127.0.0.1:`port`.
std::string jsonGate(const std::string& name, std::uint16_t port, const std::string& keys) {
    return loopbackGateSection(name, port,
                               {"encoding=UTF8", "bodyformat=json",
                                R"(body={"to": "{number}", "text": "{text}"})"}) +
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
    // a chunk cut by the gate's close, the JSON with it: no rule can read it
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
        {"Cut", cut.port(), 3, "not confirmed: the answer was cut", ""},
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

// "Delivered" only on an answer read whole: each gate answers 200 but misbehaves in one way,
// and only where no rule reads the body does its status decide, marked as cut.
TEST(CliAnswer, AnAnswerNotReadWholeIsNotConfirmed) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string json = "{\"status\": \"0\", \"id\": 17}";
    const std::string status = "replyjson=/status=0\n";
    const std::string id = "messageid=/id\n";
    const struct {
        const char* gate;
        std::string answer;
        std::string keys; // after path=
        int status;
        std::string out; // after "sent N bytes to HOST:PORT: "
        // after the answer: an invalid length ends the reading at its head, not at the timeout
        bool keepsOpen = false;
    } cases[] = {
        {"Lengths", ok + "Content-Length: 25\r\nContent-Length: 26\r\n\r\n" + json, status + id, 3,
         "not confirmed: the answer's Content-Length is invalid", true},
        {"Digits", ok + "Content-Length: 25 bytes\r\n\r\n" + json, status + id, 3,
         "not confirmed: the answer's Content-Length is invalid", true},
        {"Head", ok, "", 3, "not confirmed: the answer was cut"},
        {"Short", ok + "Content-Length: 90\r\n\r\n" + json, status + id, 3,
         "not confirmed: the answer was cut"},
        {"Chunks", ok + "Transfer-Encoding: chunked\r\n\r\n19\r\n" + json + "\r\n",
         "replystring=status\n", 3, "not confirmed: the answer was cut"},
        // no rule reads the body, and the id is read only from a whole one
        {"Status", ok + "Content-Length: 90\r\n\r\n" + json, id, 0, "HTTP/1.1 200 OK (answer cut)"},
    };
    std::vector<std::unique_ptr<LoopbackGate>> gates;
    std::string sections;
    for (const auto& c : cases) {
        gates.push_back(std::make_unique<LoopbackGate>(
            GateBehaviour{.answer = c.answer, .keepsOpen = c.keepsOpen}));
        sections += jsonGate(c.gate, gates.back()->port(), "path=/sms\ntimeout=10\n" + c.keys);
    }
    TempDirectory catalogues;
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini", sections);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.gate);
        const auto start = std::chrono::steady_clock::now();
        const CliResult result =
            runCli(withCatalogues(catalogues.path(), {"send", "--gate", c.gate, "--phone",
                                                      "89021234567", "--text", "hi"}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "sent 129 bytes to 127.0.0.1:" + std::to_string(gates[i]->port()) +
                                  ": " + c.out + "\n");
    }
}

// The gate's id, read once where the answer is judged, is on the send's line once, in the
// record and in its history; so is the mark of an answer that the gate cut.
TEST(CliAnswer, TheGatesIdAndACutReachTheRecord) {
    const std::string json = "{\"status\": \"0\", \"id\": 17}";
    const std::string head = "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n";
    const struct {
        const char* gate;
        std::string answer;
        std::string keys;
        std::string out;    // after "sent N bytes to HOST:PORT: "
        std::string status; // the record's
        std::optional<std::string> id;
        std::string error;   // the record's
        std::string history; // the history's last column
    } cases[] = {
        {"Id", head + "Content-Length: 25\r\n\r\n" + json, "messageid=/id\n",
         "HTTP/1.1 201 Created, id 17", "HTTP/1.1 201 Created", "17", "",
         "HTTP/1.1 201 Created, id 17"},
        {"Cut", head + "Content-Length: 90\r\n\r\n" + json, "messageid=/id\n",
         "HTTP/1.1 201 Created (answer cut)", "HTTP/1.1 201 Created (answer cut)", std::nullopt, "",
         "HTTP/1.1 201 Created (answer cut)"},
        {"CutJson", head + "Content-Length: 90\r\n\r\n" + json,
         "messageid=/id\nreplyjson=/status=0\n", "not confirmed: the answer was cut",
         "HTTP/1.1 201 Created (answer cut)", std::nullopt, "the answer was cut",
         "the answer was cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        LoopbackGate gate(GateBehaviour{.answer = c.answer});
        TempDirectory catalogues;
        TempDirectory state;
        catalogues.write("opsoses.ini", "");
        catalogues.write("gates.ini", jsonGate(c.gate, gate.port(), "path=/sms\n" + c.keys));
        CliProgram program;
        program.environment = {{"XDG_STATE_HOME", state.path().string()}};
        const CliResult sent =
            runCli(withCatalogues(catalogues.path(), {"send", "--gate", c.gate, "--phone",
                                                      "89021234567", "--text", "hi"}),
                   {}, program);
        EXPECT_EQ(sent.out, "sent 129 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": " +
                                c.out + "\n");
        const nlohmann::json record =
            nlohmann::json::parse(readFile((state.path() / "telvoro/sent.log").string()));
        EXPECT_EQ(record["status"], c.status);
        EXPECT_EQ(record.contains("id"), c.id.has_value());
        if (c.id) {
            EXPECT_EQ(record["id"], *c.id);
        }
        EXPECT_EQ(record["error"], c.error);
        const CliResult history = runCli({"history"}, {}, program);
        EXPECT_EQ(history.status, 0);
        EXPECT_TRUE(history.out.ends_with("  " + c.history + "\n")) << history.out;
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
