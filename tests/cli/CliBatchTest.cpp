// telvoro-cli send to many numbers against loopback gates: each number's line, the
// summary, --failed, the exit status, the record, failing over along the operator's gates,
// and a run stopped in the middle.

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::testing {
namespace {

using Numbers = std::multiset<std::string>;

const std::string kSecret = "s3cret-of-the-test";

// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The numbers that `gate` received, one for each request ("phone=NUMBER&...").
Numbers numbersReceived(const LoopbackGate& gate) {
    Numbers numbers;
    for (const auto& connection : gate.connections()) {
        const std::size_t start = connection.received.find("phone=");
        if (start != std::string::npos) {
            const std::size_t end = connection.received.find('&', start);
            numbers.insert(connection.received.substr(start + 6, end - start - 6));
        }
    }
    return numbers;
}

// Every line of a run's log, each parsed as the JSON object it must be.
std::vector<nlohmann::json> allRecords(const std::filesystem::path& state) {
    std::vector<nlohmann::json> parsed;
    for (const std::string& line : linesOf(readFile((state / "telvoro/sent.log").string()))) {
        parsed.push_back(nlohmann::json::parse(line));
    }
    return parsed;
}

// The attempts of a run's log: its lines but the run's first and the started notes.
std::vector<nlohmann::json> records(const std::filesystem::path& state) {
    std::vector<nlohmann::json> attempts;
    for (nlohmann::json& record : allRecords(state)) {
        if (!record.contains("kind")) {
            attempts.push_back(std::move(record));
        }
    }
    return attempts;
}

// The lines of a run's standard error after its plan and its id, and without the id again
// at its end: those of its attempts and warnings.
std::vector<std::string> attemptLines(const std::string& err) {
    std::vector<std::string> lines = linesOf(err);
    const auto isRunLine = [](const std::string& line) { return line.starts_with("run 2"); };
    if (const auto first = std::ranges::find_if(lines, isRunLine); first != lines.end()) {
        lines.erase(lines.begin(), first + 1);
    }
    std::erase_if(lines, isRunLine);
    return lines;
}

// The numbers of the lines of `out` that hold `what` (": sent via X:").
Numbers numbersWith(const std::string& out, const std::string& what) {
    Numbers numbers;
    for (const std::string& line : linesOf(out)) {
        if (line.find(what) != std::string::npos) {
            numbers.insert(line.substr(0, line.find(':')));
        }
    }
    return numbers;
}

// Five operators of 1,000 numbers in all, their first gates each failing one way, their
// second answering as a gate of today: Alpha's only gate answers its first request with
// 429 and needs a secret in a header line; Beta's first refuses connections; Gamma's never
// accepts one, its timeout 1 s; Delta's answers 403; Epsilon's reads the request and stays
// silent, its timeout 1 s. The numbers take turns, so that the slow ones spread over the run.
class CliBatch : public ::testing::Test {
protected:
    struct Operator {
        const char* name;
        const char* prefix;
        std::size_t count;
    };
    static constexpr Operator kOperators[] = {{"Alpha", "8901", 580},
                                              {"Beta", "8902", 300},
                                              {"Gamma", "8903", 100},
                                              {"Delta", "8904", 10},
                                              {"Epsilon", "8905", 10}};

    CliBatch() {
        std::string operators;
        for (const Operator& each : kOperators) {
            const std::string name = each.name;
            operators += "[" + name + "]\nprefixescount=1\nprefix_1=" + each.prefix +
                         "\nsupportedgatescount=2\ngate_1=" + name + "First\ngate_2=" + name +
                         "Ok\n";
        }
        m_catalogues.write("opsoses.ini", operators);
        m_catalogues.write(
            "gates.ini",
            formGateSection("AlphaFirst", busy.port(),
                            {"user=club", "secret=env:TELVORO_TEST_SECRET", "headerscount=1",
                             "header_1=Authorization: Basic {basic}"}) +
                formGateSection("BetaFirst", refusing.port()) +
                formGateSection("BetaOk", betaOk.port()) +
                formGateSection("GammaFirst", unaccepting.port(), {"timeout=1"}) +
                formGateSection("GammaOk", gammaOk.port()) +
                formGateSection("DeltaFirst", forbidding.port()) +
                formGateSection("DeltaOk", deltaOk.port()) +
                formGateSection("EpsilonFirst", silent.port(), {"timeout=1"}) +
                formGateSection("EpsilonOk", epsilonOk.port()));
        std::size_t taken[std::size(kOperators)] = {};
        for (std::size_t i = 0; m_all.size() < 1000; ++i) {
            const std::size_t which = i % std::size(kOperators);
            if (taken[which] < kOperators[which].count) {
                const std::string number =
                    kOperators[which].prefix + std::to_string(1000000 + taken[which]++);
                m_all.insert(number);
                m_list += number + "\n";
            }
        }
        m_catalogues.write("numbers", m_list);
    }

    [[nodiscard]] CliProgram program() const {
        CliProgram program;
        program.environment = {{"XDG_STATE_HOME", m_state.path().string()},
                               {"TELVORO_TEST_SECRET", kSecret}};
        return program;
    }
    [[nodiscard]] Args send(Args more) const {
        Args args{"--catalogues",
                  m_catalogues.path().string(),
                  "send",
                  "--gate",
                  "auto",
                  "--phones",
                  (m_catalogues.path() / "numbers").string(),
                  "--text",
                  "Hi",
                  "--parallel",
                  "64",
                  "--failed",
                  failedPath()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    [[nodiscard]] std::string failedPath() const { return (m_state.path() / "failed").string(); }
    [[nodiscard]] Numbers failedList() const {
        const auto lines = linesOf(readFile(failedPath()));
        return {lines.begin(), lines.end()};
    }
    [[nodiscard]] Numbers ofOperator(const char* prefix) const {
        Numbers numbers;
        std::ranges::copy_if(m_all, std::inserter(numbers, numbers.end()),
                             [&](const std::string& number) { return number.starts_with(prefix); });
        return numbers;
    }
    [[nodiscard]] std::vector<nlohmann::json> log() const { return records(m_state.path()); }

    LoopbackGate busy{GateBehaviour{.firstAnswers = {"HTTP/1.1 429 Too Many Requests\r\n"
                                                     "Content-Length: 0\r\n\r\n"}}};
    RefusingPort refusing;
    LoopbackGate betaOk;
    FullBacklogPort unaccepting;
    LoopbackGate gammaOk;
    LoopbackGate forbidding{GateBehaviour{.answer = "HTTP/1.1 403 Forbidden\r\n\r\n"}};
    LoopbackGate deltaOk;
    LoopbackGate silent{GateBehaviour{.answers = false}};
    LoopbackGate epsilonOk;
    Numbers m_all;
    std::string m_list;
    TempDirectory m_catalogues;
    TempDirectory m_state;
};

// Every record is a JSON object of the members that the record promises, and no secret
// reaches it in any form.
void expectWholeRecords(const std::vector<nlohmann::json>& all) {
    const std::string basic = QByteArray(("club:" + kSecret).c_str()).toBase64().toStdString();
    for (const nlohmann::json& record : all) {
        ASSERT_TRUE(record.is_object());
        for (const char* member :
             {"time", "number", "operator", "gate", "server", "outcome", "status", "error"}) {
            EXPECT_TRUE(record.contains(member)) << member << " in " << record.dump();
        }
        EXPECT_EQ(record.value("text", ""), "Hi");
        const std::string line = record.dump();
        EXPECT_EQ(line.find(kSecret), std::string::npos);
        EXPECT_EQ(line.find(basic), std::string::npos);
    }
}

TEST_F(CliBatch, WithoutFailoverEachNumberGetsItsFirstGatesOutcome) {
    const CliResult result = runCli(send({}), {}, program());
    EXPECT_EQ(result.status, 1);
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 1001U) << result.out;
    EXPECT_EQ(lines.back(), "1000 numbers: 580 sent, 10 not confirmed, 410 failed");
    EXPECT_EQ(numbersWith(result.out, ": sent via AlphaFirst: HTTP/1.0 200 OK"),
              ofOperator("8901"));
    EXPECT_EQ(numbersWith(result.out, ": failed: Asynchronous socket error 111"),
              ofOperator("8902"));
    EXPECT_EQ(numbersWith(result.out, ": failed: Timed out after 1 s connecting to 127.0.0.1:" +
                                          std::to_string(unaccepting.port())),
              ofOperator("8903"));
    EXPECT_EQ(
        numbersWith(result.out, ": failed: Gate DeltaFirst answered \"HTTP/1.1 403 Forbidden\""),
        ofOperator("8904"));
    EXPECT_EQ(numbersWith(result.out, ": not confirmed via EpsilonFirst: no answer within 1 s"),
              ofOperator("8905"));
    // the 429 alone was tried again, once, through its own gate
    const auto retries = attemptLines(result.err);
    ASSERT_EQ(retries.size(), 1U) << result.err;
    EXPECT_TRUE(retries[0].ends_with(": AlphaFirst: Gate AlphaFirst answered \"HTTP/1.1 429 Too "
                                     "Many Requests\", trying again in 1 s"))
        << retries[0];
    Numbers failed = ofOperator("8902");
    failed.merge(ofOperator("8903"));
    failed.merge(ofOperator("8904"));
    EXPECT_EQ(failedList(), failed);

    // the retried number twice, every other once; the second gates never
    Numbers alpha = numbersReceived(busy);
    EXPECT_EQ(alpha.size(), 581U);
    EXPECT_EQ(alpha.count(retries[0].substr(0, retries[0].find(':'))), 2U);
    EXPECT_EQ(std::set<std::string>(alpha.begin(), alpha.end()).size(), 580U);
    EXPECT_EQ(numbersReceived(forbidding), ofOperator("8904"));
    for (const LoopbackGate* second : {&betaOk, &gammaOk, &deltaOk, &epsilonOk}) {
        EXPECT_EQ(second->ended(), 0U);
    }

    const auto all = log();
    expectWholeRecords(all);
    ASSERT_EQ(all.size(), 1001U);
    std::map<std::string, std::size_t> outcomes;
    for (const nlohmann::json& record : all) {
        ++outcomes[record["outcome"].get<std::string>()];
    }
    EXPECT_EQ(
        outcomes,
        (std::map<std::string, std::size_t>{
            {"delivered", 580}, {"rejected", 11}, {"undelivered", 400}, {"unconfirmed", 10}}));
}

TEST_F(CliBatch, FailoverTriesTheNextGateOnlyWhenNothingCanHaveBeenTaken) {
    const CliResult result = runCli(send({"--failover"}), {}, program());
    EXPECT_EQ(result.status, 1);
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 1001U) << result.out;
    EXPECT_EQ(lines.back(), "1000 numbers: 980 sent, 10 not confirmed, 10 failed");
    EXPECT_EQ(numbersWith(result.out, ": sent via AlphaFirst: "), ofOperator("8901"));
    EXPECT_EQ(numbersWith(result.out, ": sent via BetaOk: HTTP/1.0 200 OK"), ofOperator("8902"));
    EXPECT_EQ(numbersWith(result.out, ": sent via GammaOk: HTTP/1.0 200 OK"), ofOperator("8903"));
    // a 4xx is final, and so is what went out whole unconfirmed: their second gates see nothing
    EXPECT_EQ(numbersWith(result.out, ": failed: Gate DeltaFirst answered"), ofOperator("8904"));
    EXPECT_EQ(numbersWith(result.out, ": not confirmed via EpsilonFirst: "), ofOperator("8905"));
    EXPECT_EQ(deltaOk.ended(), 0U);
    EXPECT_EQ(epsilonOk.ended(), 0U);
    EXPECT_EQ(failedList(), ofOperator("8904"));

    // one line on standard error for each attempt that another follows
    EXPECT_EQ(numbersWith(result.err, ": BetaFirst: Asynchronous socket error 111, trying BetaOk"),
              ofOperator("8902"));
    EXPECT_EQ(numbersWith(result.err, ": GammaFirst: Timed out after 1 s connecting to "
                                      "127.0.0.1:" +
                                          std::to_string(unaccepting.port()) + ", trying GammaOk"),
              ofOperator("8903"));
    EXPECT_EQ(attemptLines(result.err).size(), 401U) << result.err; // and the one retry

    // nothing that a gate took went anywhere a second time
    EXPECT_EQ(numbersReceived(betaOk), ofOperator("8902"));
    EXPECT_EQ(numbersReceived(gammaOk), ofOperator("8903"));
    const Numbers alpha = numbersReceived(busy);
    const Numbers alphaNumbers = ofOperator("8901");
    EXPECT_EQ(alpha.size(), 581U);
    EXPECT_EQ(std::set<std::string>(alpha.begin(), alpha.end()),
              std::set<std::string>(alphaNumbers.begin(), alphaNumbers.end()));

    const auto all = log();
    expectWholeRecords(all);
    EXPECT_EQ(all.size(), 1401U);
    std::map<std::string, std::size_t> gates;
    for (const nlohmann::json& record : all) {
        ++gates[record["gate"].get<std::string>()];
        if (record["gate"] == "BetaOk") {
            EXPECT_EQ(record["operator"], "Beta");
            EXPECT_EQ(record["server"], "127.0.0.1:" + std::to_string(betaOk.port()));
            EXPECT_EQ(record["status"], "HTTP/1.0 200 OK");
            EXPECT_EQ(record["outcome"], "delivered");
            EXPECT_EQ(record["error"], "");
        }
    }
    EXPECT_EQ(gates, (std::map<std::string, std::size_t>{{"AlphaFirst", 581},
                                                         {"BetaFirst", 300},
                                                         {"BetaOk", 300},
                                                         {"GammaFirst", 100},
                                                         {"GammaOk", 100},
                                                         {"DeltaFirst", 10},
                                                         {"EpsilonFirst", 10}}));
}

// Ctrl-C in the middle: no request starts after it, those under way end, and what the
// summary, --failed and the record say adds up to the list.
TEST(CliBatchStop, AStoppedRunAccountsForEveryNumber) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        LoopbackGate slow(GateBehaviour{.answerDelay = std::chrono::milliseconds(5)});
        TempDirectory catalogues;
        const TempDirectory state;
        catalogues.write("opsoses.ini", "");
        catalogues.write("gates.ini", formGateSection("Slow", slow.port()));
        std::string list;
        std::set<std::string> all;
        for (int i = 0; i < 1000; ++i) {
            list += std::to_string(89020000000 + i) + ",Member " + std::to_string(i) + "\n";
            all.insert(std::to_string(89020000000 + i));
        }
        const std::string failed = (state.path() / "failed").string();
        CliProgram program;
        program.environment = {{"XDG_STATE_HOME", state.path().string()}};
        RunningCli running(
            withCatalogues(catalogues.path(), {"send", "--gate", "Slow", "--phones", "-", "--text",
                                               "Hi", "--failed", failed}),
            list, program);
        ASSERT_TRUE(running.readUntil([&] { return slow.ended() >= 100; }));
        const std::size_t before = slow.ended();
        running.signal(signal);
        const CliResult result = running.wait();
        EXPECT_EQ(result.status, status) << result.err;

        std::set<std::string> sent;
        std::set<std::string> notStarted;
        const auto lines = linesOf(result.out);
        ASSERT_FALSE(lines.empty());
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string number = lines[i].substr(0, lines[i].find(' '));
            if (lines[i].ends_with(": not started")) {
                notStarted.insert(number);
            } else {
                EXPECT_NE(lines[i].find(": sent via Slow: HTTP/1.0 200 OK"), std::string::npos)
                    << lines[i];
                sent.insert(number);
            }
        }
        EXPECT_GE(sent.size(), 100U);
        EXPECT_GE(notStarted.size(), 1U);
        EXPECT_EQ(lines.back(), "1000 numbers: " + std::to_string(sent.size()) +
                                    " sent, 0 failed, " + std::to_string(notStarted.size()) +
                                    " not started");
        EXPECT_EQ(sent.size() + notStarted.size(), 1000U);
        std::set<std::string> both;
        std::ranges::set_union(sent, notStarted, std::inserter(both, both.end()));
        EXPECT_EQ(both, all);

        // --failed lists the numbers not started, in the list's own form
        std::set<std::string> listed;
        for (const std::string& line : linesOf(readFile(failed))) {
            const std::string number = line.substr(0, line.find(','));
            EXPECT_EQ(line, number + ",Member " + std::to_string(std::stoll(number) - 89020000000));
            listed.insert(number);
        }
        EXPECT_EQ(listed, notStarted);

        // the record holds exactly the numbers sent, once each, and the gate got just those
        std::multiset<std::string> recorded;
        for (const nlohmann::json& record : records(state.path())) {
            recorded.insert(record["number"].get<std::string>());
            EXPECT_EQ(record["outcome"], "delivered");
            EXPECT_TRUE(record["name"].get<std::string>().starts_with("Member "));
        }
        EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()), sent);
        EXPECT_EQ(recorded.size(), sent.size());
        // the gate's thread notes a connection once it has closed, which may be after the
        // program has read the answer and exited
        (void)receivedBy(slow, sent.size());
        const Numbers received = numbersReceived(slow);
        EXPECT_EQ(std::set<std::string>(received.begin(), received.end()), sent);
        EXPECT_EQ(received.size(), sent.size());
        // no more than the four under way, and one that the gate took meanwhile
        EXPECT_LE(received.size(), before + 4 + 1);
    }
}

// Small runs: a list's names, comments and duplicates, the exit status of each mix of
// outcomes, standard input, and what the record keeps.
class CliBatchLines : public ::testing::Test {
protected:
    CliBatchLines() {
        m_catalogues.write("opsoses.ini", "");
        m_catalogues.write("gates.ini",
                           formGateSection("Ok", ok.port()) +
                               formGateSection("Silent", silent.port(), {"timeout=1"}) +
                               formGateSection("Refused", refusing.port()));
        m_program.environment = {{"XDG_STATE_HOME", m_state.path().string()}};
    }
    CliResult send(const std::string& gate, Args more, std::string_view input = {}) {
        Args args{
            "--catalogues", m_catalogues.path().string(), "send", "--gate", gate, "--text", "Hi"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args, input, m_program);
    }
    [[nodiscard]] std::string path(const char* name) const {
        return (m_state.path() / name).string();
    }
    [[nodiscard]] std::vector<nlohmann::json> log() const { return records(m_state.path()); }

    LoopbackGate ok;
    LoopbackGate silent{GateBehaviour{.answers = false}};
    RefusingPort refusing;
    TempDirectory m_catalogues;
    TempDirectory m_state;
    CliProgram m_program;
};

TEST_F(CliBatchLines, AListsNamesCommentsAndDuplicatesEachGetTheirLine) {
    const std::string list = "\xEF\xBB\xBF# the club\r\n89021,Анна\r\n\r\n89022\n"
                             "89021,Anna again\n,nobody\n89023, Борис \n";
    m_catalogues.write("list", list);
    const CliResult result = send("Refused", {"--phones", (m_catalogues.path() / "list").string(),
                                              "--phone", "89020", "--failed", path("failed")});
    EXPECT_EQ(result.status, 1);
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 7U) << result.out;
    const std::multiset<std::string> shown(lines.begin(), lines.end() - 1);
    EXPECT_EQ(shown,
              (std::multiset<std::string>{"89020: failed: Asynchronous socket error 111",
                                          "89021 (Анна): failed: Asynchronous socket error 111",
                                          "89022: failed: Asynchronous socket error 111",
                                          "89021 (Anna again): duplicate, sent once",
                                          "line 6: failed: no number before its \",\"",
                                          "89023 (Борис): failed: Asynchronous socket error 111"}));
    EXPECT_EQ(lines.back(), "6 numbers: 0 sent, 5 failed, 1 duplicate");
    // ready for another run's --phones, the names kept
    const auto failed = linesOf(readFile(path("failed")));
    EXPECT_EQ(std::multiset<std::string>(failed.begin(), failed.end()),
              (std::multiset<std::string>{"89020", "89021,Анна", "89022", "89023,Борис"}));
    EXPECT_EQ(log().size(), 4U);
}

TEST_F(CliBatchLines, ExitsByTheWorstOutcomeAmongTheNumbers) {
    const struct {
        const char* gates; // one gate a number, by name
        int status;
        const char* summary;
    } cases[] = {
        {"Ok Ok", 0, "2 numbers: 2 sent, 0 failed"},
        {"Ok Silent", 3, "2 numbers: 1 sent, 1 not confirmed, 0 failed"},
        {"Silent Refused", 1, "2 numbers: 0 sent, 1 not confirmed, 1 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gates);
        // each number its own operator, whose one gate is the case's
        std::string operators;
        std::istringstream gates(c.gates);
        Args numbers;
        int n = 0;
        for (std::string name; gates >> name; ++n) {
            const std::string prefix = "890" + std::to_string(n);
            operators += "[Op" + std::to_string(n) + "]\nprefixescount=1\nprefix_1=" + prefix +
                         "\nsupportedgatescount=1\ngate_1=" + name + "\n";
            numbers.insert(numbers.end(), {"--phone", prefix + "1234567"});
        }
        m_catalogues.write("opsoses.ini", operators);
        const CliResult result = send("auto", numbers);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with(std::string(c.summary) + "\n")) << result.out;
    }
}

TEST_F(CliBatchLines, ReadsTheListFromStandardInputAndKeepsTextsOutWhenTold) {
    const CliResult result =
        send("Ok", {"--phones", "-", "--no-text-in-log"}, "89021\n89022,Анна\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(linesOf(result.out).back(), "2 numbers: 2 sent, 0 failed");
    const auto all = log();
    ASSERT_EQ(all.size(), 2U);
    for (const nlohmann::json& record : all) {
        EXPECT_FALSE(record.contains("text")) << record.dump();
        EXPECT_EQ(record["gate"], "Ok");
        EXPECT_EQ(record["operator"], "");
        EXPECT_TRUE(record["time"].get<std::string>().ends_with("Z"));
    }
    const auto named = std::ranges::find_if(
        all, [](const nlohmann::json& record) { return record["number"] == "89022"; });
    ASSERT_NE(named, all.end());
    EXPECT_EQ((*named)["name"], "Анна");

    EXPECT_EQ(send("Ok", {"--phone", "1", "--phone", "2", "--no-log"}).status, 0);
    EXPECT_EQ(log().size(), 2U) << "--no-log wrote a record";
}

// Where a region reads the numbers, two writings of one number are one by their E.164 form,
// and the record keeps it beside the number as typed; without one, by their last ten digits.
TEST_F(CliBatchLines, NumbersWrittenTwoWaysAreOneWhereARegionReadsThem) {
    m_catalogues.write(
        "gates.ini", formGateSection("Ok", ok.port()) +
                         formGateSection("Russian", ok.port(), {"region=RU", "numberformat=e164"}));
    const Args numbers{"--phone", "89011234567",       "--phone", "+7 901 123-45-67",
                       "--phone", "8 (901) 123-45-68", "--phone", "89011"};

    const CliResult russian = send("Russian", numbers);
    EXPECT_EQ(russian.status, 1);
    const auto lines = linesOf(russian.out);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
              (std::multiset<std::string>{"89011234567: sent via Russian: HTTP/1.0 200 OK",
                                          "+7 901 123-45-67: duplicate, sent once",
                                          "8 (901) 123-45-68: sent via Russian: HTTP/1.0 200 OK",
                                          "89011: failed: 89011 cannot be read as a number in RU",
                                          "4 numbers: 2 sent, 1 failed, 1 duplicate"}));
    (void)receivedBy(ok, 2);
    EXPECT_EQ(numbersReceived(ok), (Numbers{"%2B79011234567", "%2B79011234568"}));
    std::map<std::string, std::string> e164;
    for (const nlohmann::json& record : log()) {
        e164[record["number"]] = record.value("e164", "");
    }
    EXPECT_EQ(e164, (std::map<std::string, std::string>{{"89011234567", "+79011234567"},
                                                        {"8 (901) 123-45-68", "+79011234568"},
                                                        {"89011", ""}}));

    // --region reads them for a gate that names none, the number going out as typed
    const CliResult replaced =
        send("Ok", {"--region", "ru", "--phone", "89011234567", "--phone", "+7 901 123-45-67"});
    EXPECT_EQ(linesOf(replaced.out).back(), "2 numbers: 1 sent, 0 failed, 1 duplicate");
    (void)receivedBy(ok, 3);
    EXPECT_EQ(numbersReceived(ok).count("89011234567"), 1U);

    // without a region: the last ten digits, which "89011" has not
    const CliResult bare = send("Ok", numbers);
    EXPECT_EQ(linesOf(bare.out).back(), "4 numbers: 3 sent, 0 failed, 1 duplicate") << bare.out;
}

// What --latin and --plain made of the text is what the gate gets and what the record keeps.
TEST_F(CliBatchLines, TheRecordKeepsTheTextAsItWasSent) {
    const Args args{"--catalogues",
                    m_catalogues.path().string(),
                    "send",
                    "--gate",
                    "Ok",
                    "--phone",
                    "1",
                    "--text",
                    "«Щи» — да",
                    "--latin",
                    "--plain"};
    const CliResult result = runCli(args, {}, m_program);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto received = receivedBy(ok, 1);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_TRUE(received[0].ends_with("&text=%22Shchi%22+%2D+da\r\n")) << received[0];
    const auto all = log();
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0]["text"], "\"Shchi\" - da");
}

// One number alone prints as a send always did, and its record is kept like any other.
TEST_F(CliBatchLines, OneNumberPrintsAsASendAlwaysDid) {
    const CliResult result = send("Ok", {"--phone", "89021234567"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "sent 129 bytes to 127.0.0.1:" + std::to_string(ok.port()) + ": HTTP/1.0 200 OK\n");
    EXPECT_EQ(result.err, "");
    const auto all = log();
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0]["number"], "89021234567");
    EXPECT_EQ(all[0]["text"], "Hi");
    EXPECT_EQ(all[0]["outcome"], "delivered");
}

// A 429 is tried once more only after a Retry-After that fits the timeout; one too long to be
// a number is longer than any.
TEST(CliRetry, ARetryAfterTooLongForANumberIsNoSecondTry) {
    const struct {
        const char* name;
        std::string retryAfter;
        int status;
        std::size_t requests;
    } cases[] = {
        {"a second", "1", 0, 2},
        {"twenty digits", "99999999999999999999", 1, 1},
        {"longer than a status line is printed", std::string(300, '9'), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackGate busy{
            GateBehaviour{.firstAnswers = {"HTTP/1.1 429 Too Many Requests\r\n"
                                           "Retry-After: " +
                                           c.retryAfter + "\r\nContent-Length: 0\r\n\r\n"}}};
        TempDirectory catalogues;
        catalogues.write("opsoses.ini", "");
        catalogues.write("gates.ini", formGateSection("Busy", busy.port(), {"timeout=5"}));
        const CliResult result = runCli({"--catalogues", catalogues.path().string(), "send",
                                         "--gate", "Busy", "--text", "Hi", "--phone", "89021"});
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.err.find("trying again") != std::string::npos, c.requests == 2)
            << result.err;
        // the gate's thread notes a connection once it has closed, which may be after the
        // program has read the answer and exited
        EXPECT_EQ(receivedBy(busy, c.requests).size(), c.requests);
    }
}

// The record is never a reason not to send: one warning, however many numbers.
TEST_F(CliBatchLines, ARecordThatCannotBeWrittenIsOneWarning) {
    const auto blocker = m_state.write("blocker", "a file where a directory should be");
    m_program.environment = {{"XDG_STATE_HOME", blocker.string()}};
    const CliResult result = send("Ok", {"--phone", "1", "--phone", "2", "--phone", "3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(linesOf(result.out).back(), "3 numbers: 3 sent, 0 failed");
    // after the plan, the one warning; a run not in the record has no id to resume by
    EXPECT_EQ(result.err, "3 numbers: 3 in GSM-7 (1 SMS)\n3 SMS: 3 in GSM-7 via Ok\n"
                          "Can't keep the record of what was sent: " +
                              blocker.string() + "/telvoro/sent.log: Not a directory\n");
    EXPECT_EQ(ok.ended(), 3U);
}

TEST_F(CliBatchLines, RateSpacesTheStartsOfAttempts) {
    const auto start = std::chrono::steady_clock::now();
    const CliResult result =
        send("Ok", {"--phone", "1", "--phone", "2", "--phone", "3", "--rate", "10"});
    EXPECT_EQ(result.status, 0) << result.err;
    // three starts at 10 a second: the third no sooner than 0.2 s after the first
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(CliBatchLines, AListOrAFailedFileThatCannotBeOpenedSendsNothing) {
    const CliResult missing = send("Ok", {"--phones", path("missing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Can't read " + path("missing") + ": No such file or directory\n");
    const CliResult unwritable =
        send("Ok", {"--phone", "1", "--phone", "2", "--failed", path("no/such/directory")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "Can't write " + path("no/such/directory") + ": No such file or directory\n");
    EXPECT_EQ(ok.ended(), 0U);
}

} // namespace
} // namespace telvoro::testing
