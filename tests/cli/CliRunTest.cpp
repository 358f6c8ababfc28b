// telvoro-cli send as a run a user can trust: lists of columns and each number's text, the
// plan and --dry-run's sums, the stop list, the run's lines in the record, --resume, and a
// run killed again and again that never sends a number twice.

#include "CliTestSupport.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::testing {
namespace {

// Tests of whole program runs: each test writes operators, gates and lists into a temporary
// catalogue directory, starts the program on them, and compares its exit status and output with
// what loopback gates received and what the JSON record holds. The base fixture gives the program
// a state and a configuration directory of its own, shared by the runs of one test, which is how a
// later run finds an earlier one to resume. The derived fixtures add gates that must be listening
// before gates.ini is written, since their ports go into it. The helpers read the raw requests by
// the field names that the gate sections set.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What each request that `gate` received carried as its "phone" field, number by number.
std::map<std::string, std::size_t> receiptsOf(const LoopbackGate& gate) {
    std::map<std::string, std::size_t> receipts;
    for (const auto& connection : gate.connections()) {
        // The field name is the one that gate() writes as numberfield; a connection without it is
        // skipped, so it counts for no number.
        const std::size_t start = connection.received.find("phone=");
        if (start != std::string::npos) {
            const std::size_t end = connection.received.find('&', start);
            // The 6 is the length of "phone=". In "phone=89010000001&text=Hi" start is 0 and end
            // is 17, which leaves 17 - 0 - 6 = 11 characters. With no & after it, end is npos and
            // substr stops at the end of the request. A number sent twice counts 2 here.
            ++receipts[connection.received.substr(start + 6, end - start - 6)];
        }
    }
    return receipts;
}

// The "text" field of the request that carried `number`.
std::string textSentTo(const LoopbackGate& gate, const std::string& number) {
    for (const auto& connection : gate.connections()) {
        // The & closes the number, so a longer number that begins with the same digits does not
        // match. It also means that another field has to follow the number in the request.
        if (connection.received.find("phone=" + number + "&") != std::string::npos) {
            // The 5 is the length of "text=". The value is returned still encoded as it went over
            // the wire, so callers compare it with forms such as "Hi+Anna%3A+short".
            const std::size_t start = connection.received.find("text=") + 5;
            return connection.received.substr(start,
                                              connection.received.find("\r\n", start) - start);
        }
    }
    // An empty string means that no request carried the number, which an expectation of a real
    // text then reports.
    return {};
}

// A catalogue section for a loopback gate. The field names set here are the ones receiptsOf and
// textSentTo search for, so they change together. The lines in more go last and each bring their
// own line break, so that the next section starts on a line of its own.
std::string gate(const std::string& name, std::uint16_t port, const std::string& more = "") {
    return "[" + name + "]\nhost=127.0.0.1\nport=" + std::to_string(port) +
           "\npath=/sms\nnumberfield=phone\ntextfield=text\nencoding=CP1251\n" + more;
}

// An operator with one prefix and one gate. The gate name has to be that of a section in
// gates.ini, as --gate auto goes from a number's prefix to the gate through it.
std::string anOperator(const std::string& name, const std::string& prefix,
                       const std::string& gateName) {
    return "[" + name + "]\nprefixescount=1\nprefix_1=" + prefix +
           "\nsupportedgatescount=1\ngate_1=" + gateName + "\n";
}

// The base of the run tests. The record and the stop list start out empty for each test and stay
// apart from those of the user who runs it, while the runs within one test see what the earlier
// ones left.
class CliRun : public ::testing::Test {
protected:
    CliRun() {
        // The record is then read from telvoro/sent.log below the first directory, and the default
        // stop list from telvoro/stoplist below the second.
        m_program.environment = {{"XDG_STATE_HOME", m_state.path().string()},
                                 {"XDG_CONFIG_HOME", m_config.path().string()}};
    }
    // The catalogue option goes before the command and the caller's arguments after it, so more
    // holds options of send alone.
    CliResult send(Args more, std::string_view input = {}) {
        Args args{"--catalogues", m_catalogues.path().string(), "send"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args, input, m_program);
    }
    // For the stop and history commands, which these tests run without a catalogue directory.
    CliResult cli(Args args) { return runCli(args, {}, m_program); }
    // The catalogue directory also holds the tests' number lists, stop lists and files of failed
    // lines, so one helper names them all.
    [[nodiscard]] std::string path(const char* name) const {
        return (m_catalogues.path() / name).string();
    }
    [[nodiscard]] std::filesystem::path logPath() const {
        return m_state.path() / "telvoro/sent.log";
    }
    [[nodiscard]] std::vector<nlohmann::json> log() const {
        // Each line has to be a whole JSON value: parse throws on a broken one, and the test fails
        // there.
        std::vector<nlohmann::json> lines;
        for (const std::string& line : linesOf(readFile(logPath().string()))) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    TempDirectory m_catalogues;
    TempDirectory m_state;
    TempDirectory m_config;
    // Goes into each start of the program and carries the two directories above in its
    // environment.
    CliProgram m_program;
};

// Three gates of known prices and limits, and a list of columns whose lines each end in a
// known way: the plan's every sum is known.
class CliPlan : public CliRun {
protected:
    CliPlan() {
        // Prefix 8904 belongs to no operator here, so the list's number with it finds no gate.
        m_catalogues.write("opsoses.ini", anOperator("Alpha", "8901", "Rub") +
                                              anOperator("Beta", "8902", "Usd") +
                                              anOperator("Gamma", "8903", "Free"));
        // Each gate brings out another part of the plan: Rub and Usd have prices in two currencies
        // that can't be added up, Usd refuses a message of two parts, and Free has no price, so
        // its SMS are counted apart from the cost.
        m_catalogues.write("gates.ini",
                           gate("Rub", rub.port(), "price=2.50 RUB\n") +
                               gate("Usd", usd.port(), "price=0.0125 USD\nmaxparts=1\n") +
                               gate("Free", free.port()));
        // With "Hi Anna: " before it the text has 9 + 200 = 209 characters, over the 160 of a
        // single GSM-7 SMS and within the 2 x 153 = 306 of two.
        const std::string longNote(200, 'a');
        m_catalogues.write("list.csv", "number,name,note\n"
                                       "89010000001,Anna,short\n"  // GSM-7, 1 SMS
                                       "89010000002,Борис,short\n" // UCS-2, 1 SMS
                                       "89010000003,Anna," +
                                           longNote +
                                           "\n"                      // GSM-7, 2 SMS
                                           "89020000001,Bob,short\n" // 1 SMS in USD
                                           "89020000002,Bob," +
                                           longNote +
                                           "\n"                         // over maxparts
                                           "89030000001,Cy,\n"          // an empty cell
                                           "89010000001,Dup,short\n"    // a duplicate
                                           "hello,X,y\n"                // no digit
                                           "89040000001,Z,short\n"      // no operator
                                           "89010000004,Stop,short\n"); // on the stop list
        // The entry is written in another form than the list's 89010000004, so the match has to go
        // by the number and not by its spelling. The line with # is no entry.
        m_catalogues.write("stoplist", "# asked on 2 May\n+7 901 000-00-04\n");
    }
    // The arguments that the sums in kPlan belong to; more adds what sets one test apart, such as
    // --dry-run or --failed.
    Args plan(Args more = {}) {
        Args args{"--gate",         "auto",          "--phones",
                  path("list.csv"), "--text",        "Hi {name}: {note}",
                  "--stoplist",     path("stoplist")};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The constructor's body can read the ports because members are built before it runs.
    LoopbackGate rub;
    LoopbackGate usd;
    LoopbackGate free;
};

// Ten rows make 5 to send, 1 duplicate, 1 on the stop list and 3 that fail. Rub gets 1 + 1 + 2 = 4
// SMS at 2.50 RUB, hence 10.00; Usd gets 1 at 0.0125 USD; Free gets 1 without a price.
const char* const kPlan = "5 numbers: 3 in GSM-7 (1 SMS), 1 in GSM-7 (2 SMS), 1 in UCS-2 (1 SMS)\n"
                          "6 SMS: 1 in GSM-7 via Free; 3 in GSM-7 and 1 in UCS-2 via Rub; "
                          "1 in GSM-7 via Usd\n"
                          "cost: 10.00 RUB and 0.0125 USD, and 1 SMS through gates without a "
                          "price\n"
                          "1 duplicate, 1 on the stop list, 1 line with an empty cell\n"
                          "3 failing on their own:\n"
                          "  No operator's prefix matches the number: line 10\n"
                          "  The message needs 2 SMS; gate Usd takes at most 1: line 6\n"
                          "  its number holds no digit: line 9\n";

TEST_F(CliPlan, ADryRunPrintsTheSumsOfEachNumbersOwnTextAndSendsNothing) {
    const CliResult result = send(plan({"--dry-run"}));
    // The status is 1 because three rows would fail, though nothing was tried.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kPlan);
    EXPECT_EQ(result.err, "");
    // No gate saw a connection come to its end, and below not even the record's file was made.
    EXPECT_EQ(rub.ended() + usd.ended() + free.ended(), 0U);
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

TEST_F(CliPlan, VerboseTellsEachNumbersFate) {
    const CliResult result = send(plan({"--dry-run", "--verbose"}));
    const auto lines = linesOf(result.out);
    // One line for each of the ten rows comes before the plan, so the index into lines is the
    // row's place after the header.
    ASSERT_EQ(lines.size(), 10U + linesOf(kPlan).size()) << result.out;
    EXPECT_EQ(lines[0], "89010000001 (Anna): via Rub, GSM-7, 1 SMS, 2.50 RUB");
    EXPECT_EQ(lines[1], "89010000002 (Борис): via Rub, UCS-2, 1 SMS, 2.50 RUB");
    // Two SMS at 2.50 RUB each. The price shown is that of the whole message.
    EXPECT_EQ(lines[2], "89010000003 (Anna): via Rub, GSM-7, 2 SMS, 5.00 RUB");
    EXPECT_EQ(lines[4], "89020000002 (Bob): fails: The message needs 2 SMS; gate Usd takes at "
                        "most 1");
    // A gate without a price leaves the cost off the line, where a cost of zero would say
    // something else.
    EXPECT_EQ(lines[5], "89030000001 (Cy): via Free, GSM-7, 1 SMS");
    EXPECT_EQ(lines[6], "89010000001 (Dup): duplicate, sent once");
    // This row has no number to be named by, so its line in the list names it.
    EXPECT_EQ(lines[7], "line 9: fails: its number holds no digit");
    EXPECT_EQ(lines[9], "89010000004 (Stop): on the stop list, not sent");
}

TEST_F(CliPlan, ARealRunOpensWithThePlanAndSendsEachNumberItsText) {
    // Gets the rows of the numbers that failed, under the list's header. The row without a digit
    // is a failure too but is left out, which is why the file below has two rows where the summary
    // counts three.
    const std::string failed = path("failed.csv");
    const CliResult result = send(plan({"--failed", failed}));
    EXPECT_EQ(result.status, 1);
    // In a real run the plan goes to the error stream, and standard output keeps the results. Only
    // the start is compared, as more lines follow it.
    EXPECT_TRUE(result.err.starts_with(kPlan)) << result.err;
    EXPECT_EQ(textSentTo(rub, "89010000001"), "Hi+Anna%3A+short");
    EXPECT_EQ(textSentTo(rub, "89010000003"), "Hi+Anna%3A+" + std::string(200, 'a'));
    // The empty note leaves the blank before it in place: "Hi Cy: " ends in a plus sign.
    EXPECT_EQ(textSentTo(free, "89030000001"), "Hi+Cy%3A+");
    // Rub has five rows with its prefix, but the duplicate adds no new number and the one on the
    // stop list never goes out.
    EXPECT_EQ(receiptsOf(rub).size(), 3U);
    EXPECT_EQ(receiptsOf(usd).size(), 1U);
    const auto out = linesOf(result.out);
    // The four counts add up to the ten rows: 5 + 3 + 1 + 1.
    EXPECT_EQ(out.back(), "10 numbers: 5 sent, 3 failed, 1 duplicate, 1 on the stop list");
    EXPECT_NE(std::ranges::find(out, "89010000004 (Stop): on the stop list, not sent"), out.end());
    // the header and the cells of the failed lines, for a run that keeps each text
    EXPECT_EQ(readFile(failed), "number,name,note\n89020000002,Bob," + std::string(200, 'a') +
                                    "\n89040000001,Z,short\n");
    // the record keeps each number's own text
    for (const nlohmann::json& line : log()) {
        // Lines with a kind are notes about the run or a request begun; an attempt has none, and
        // it is the attempt that keeps the text.
        if (!line.contains("kind") && line["number"] == "89010000002") {
            EXPECT_EQ(line["text"], "Hi Борис: short");
        }
    }
}

TEST_F(CliPlan, APlaceholderThatNoColumnNamesSendsNothing) {
    // The mistake would spoil the text of each number, so it is refused as a whole, with the
    // columns that could have been meant.
    const CliResult result =
        send({"--gate", "auto", "--phones", path("list.csv"), "--text", "Dear {nmae}"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "the text's {nmae} names no column of the list (number, name, note)\n");
    EXPECT_EQ(rub.ended() + usd.ended() + free.ended(), 0U);
    // a list without a header makes no template: the braces go as they stand
    m_catalogues.write("plain", "89010000001\n89010000002\n");
    // The gate is named, so no operator is looked up. Rub had no connection before this, so the
    // request found below can only be from this run.
    const CliResult plain = send({"--gate", "Rub", "--phones", path("plain"), "--text", "{x}"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(textSentTo(rub, "89010000001"), "%7Bx%7D");
}

TEST_F(CliRun, TheStopListIsKeptByStopAndHonouredBySend) {
    LoopbackGate ok;
    // No operators are needed, as each send here names its gate.
    m_catalogues.write("opsoses.ini", "");
    m_catalogues.write("gates.ini", gate("Ok", ok.port()));
    EXPECT_EQ(cli({"stop", "add", "+7 901 123-45-67"}).out,
              "+7 901 123-45-67: added to the stop list\n");
    // The same number in another spelling is known already. The answer repeats what was typed, not
    // what the file holds.
    EXPECT_EQ(cli({"stop", "add", "89011234567"}).out, "89011234567: on the stop list already\n");
    EXPECT_EQ(cli({"stop", "add", "89020000000"}).out, "89020000000: added to the stop list\n");
    const CliResult noDigit = cli({"stop", "add", "Anna"});
    EXPECT_EQ(noDigit.status, 1);
    EXPECT_EQ(noDigit.err, "Anna holds no digit, so no number of a list is it\n");
    // The file keeps the first spelling of each number in the order of adding; the repeated and
    // the refused one left no line.
    EXPECT_EQ(readFile((m_config.path() / "telvoro/stoplist").string()),
              "+7 901 123-45-67\n89020000000\n");

    // The first and the last number are on the list in other spellings, so just 89030000000 may
    // reach the gate.
    const CliResult run = send({"--gate", "Ok", "--text", "Hi", "--phone", "8 901 123 45 67",
                                "--phone", "89030000000", "--phone", "+79020000000"});
    // Among several numbers, those left out by the stop list are no failure; a single number left
    // out is one, as the send after this shows.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(receiptsOf(ok), (std::map<std::string, std::size_t>{{"89030000000", 1}}));
    EXPECT_TRUE(run.out.ends_with("3 numbers: 1 sent, 0 failed, 2 on the stop list\n")) << run.out;
    // one number alone on it is refused, and fails
    const CliResult alone = send({"--gate", "Ok", "--text", "Hi", "--phone", "89020000000"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "89020000000: on the stop list, not sent\n");

    // The ten digits without a leading 8 or +7 find the entry written as +7 901 123-45-67.
    EXPECT_EQ(cli({"stop", "remove", "9011234567"}).out, "9011234567: taken off the stop list\n");
    EXPECT_EQ(cli({"stop", "remove", "9011234567"}).out, "9011234567: not on the stop list\n");
    EXPECT_EQ(cli({"stop", "list"}).out, "89020000000\n");
    const std::string other = path("other");
    // With --stoplist the entry goes to the named file, and a single digit is enough for one.
    EXPECT_EQ(cli({"stop", "add", "1", "--stoplist", other}).status, 0);
    EXPECT_EQ(readFile(other), "1\n");
}

// Four operators, three numbers each, whose first run ends every way there is; a second run
// resumes it once the gates that failed work.
class CliResume : public CliRun {
protected:
    CliResume() {
        // The prefix decides how a number's first attempt ends: 8901 is delivered, 8902 finds no
        // connection, 8903 is rejected with a 403, and 8905 gets no answer.
        m_catalogues.write("opsoses.ini",
                           anOperator("A", "8901", "Ok") + anOperator("B", "8902", "Flaky") +
                               anOperator("C", "8903", "Deny") + anOperator("D", "8905", "Mute"));
        gates(refusing.port(), forbidding.port(), silent.port());
        std::string list;
        for (const char* prefix : {"8901", "8902", "8903", "8905"}) {
            for (int i = 1; i <= 3; ++i) {
                // Prefix, six zeros and a digit make eleven digits, such as 89010000001.
                list += std::string(prefix) + "000000" + std::to_string(i) + "\n";
            }
        }
        m_catalogues.write("list", list);
    }
    // Writes the gates again under the same names, so a test can swap what answers behind a name
    // between two runs. The three ports have one type, so the compiler does not notice when two
    // are exchanged. The timeout bounds the wait for a gate that never answers.
    void gates(std::uint16_t flaky, std::uint16_t deny, std::uint16_t mute) {
        m_catalogues.write("gates.ini", gate("Ok", ok.port()) + gate("Flaky", flaky) +
                                            gate("Deny", deny) + gate("Mute", mute, "timeout=1\n"));
    }
    // Without --gate, as a resumed run takes it from the record; a first run passes it in more.
    // The text has to be that of the first run, or the resume is refused.
    CliResult run(Args more = {}, const std::string& text = "Hi") {
        Args args{"--phones", path("list"), "--text", text};
        args.insert(args.end(), more.begin(), more.end());
        return send(args);
    }
    // Takes the id after "run " on the error stream, or an empty string if there is none. Use it
    // on runs that got going: a refusal such as "run X sent another text" begins the same way.
    static std::string runIdOf(const CliResult& result) {
        for (const std::string& line : linesOf(result.err)) {
            if (line.starts_with("run ")) {
                return line.substr(4);
            }
        }
        return {};
    }

    // Takes the numbers of all later runs too, once gates() has pointed each name at it, so its
    // receipts add up over the whole test.
    LoopbackGate ok;
    RefusingPort refusing;
    LoopbackGate forbidding{GateBehaviour{.answer = "HTTP/1.1 403 Forbidden\r\n\r\n"}};
    LoopbackGate silent{GateBehaviour{.answers = false}};
};

TEST_F(CliResume, SendsOnlyWhatNothingOfWentOutAndCountsWhatItLeaves) {
    const CliResult first = run({"--gate", "auto"});
    EXPECT_EQ(first.status, 1);
    const std::string id = runIdOf(first);
    ASSERT_FALSE(id.empty()) << first.err;
    EXPECT_EQ(linesOf(first.err).back(), "run " + id);
    // the run's first line, a started note before each request, the run on each attempt
    const auto lines = log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["kind"], "run");
    EXPECT_EQ(lines.front()["run"], id);
    EXPECT_EQ(lines.front()["gate"], "auto");
    // The record keeps the list's SHA-256 as 64 hex digits, by which a resume can tell whether the
    // list is still the same.
    EXPECT_EQ(lines.front()["listSha256"].get<std::string>().size(), 64U);
    std::map<std::string, std::size_t> kinds;
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["run"], id);
        // An attempt has no kind of its own, so value() files it under "attempt". Twelve numbers
        // give twelve started notes and twelve attempts.
        ++kinds[line.value("kind", "attempt")];
    }
    EXPECT_EQ(kinds,
              (std::map<std::string, std::size_t>{{"run", 1}, {"started", 12}, {"attempt", 12}}));

    // From here on each name leads to the same gate, so a number sent again by mistake would show
    // up in its receipts.
    gates(ok.port(), ok.port(), ok.port());
    const CliResult resumed = run({"--resume", "last"});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(runIdOf(resumed), id);
    const auto out = linesOf(resumed.out);
    // Guards the step back by four from the end on the next line.
    ASSERT_GE(out.size(), 4U) << resumed.out;
    EXPECT_EQ(std::vector<std::string>(out.end() - 4, out.end()),
              (std::vector<std::string>{
                  "12 numbers: 3 sent, 0 failed", "3 resumed as delivered: not resent",
                  "3 resumed as not confirmed: not resent", "3 resumed as rejected: not resent"}));
    EXPECT_NE(std::ranges::find(out, "89030000001: resumed as rejected: not resent"), out.end());
    // the gate that took the first run's three took the three that nothing went out of
    const auto receipts = receiptsOf(ok);
    // Three from the first run and the three that were refused a connection. The rejected and the
    // unanswered ones must not be among them.
    EXPECT_EQ(receipts.size(), 6U);
    for (const auto& [number, count] : receipts) {
        EXPECT_EQ(count, 1U) << number;
        EXPECT_TRUE(number.starts_with("8901") || number.starts_with("8902")) << number;
    }

    // a user who has checked sends the not confirmed again
    const CliResult again = run({"--resume", id, "--resend-unconfirmed"});
    EXPECT_EQ(again.status, 0) << again.err;
    // The three unanswered numbers join the six, while the rejected stay out even now.
    EXPECT_EQ(receiptsOf(ok).size(), 9U);
    const std::string runs = cli({"history", "--runs"}).out;
    EXPECT_TRUE(runs.starts_with(id + "  ")) << runs;
    // The totals are of the run as a whole, over its first start and both resumes: 3 + 3 + 3 sent,
    // and the 3 rejected.
    EXPECT_TRUE(runs.ends_with("  12 numbers  9 sent  3 failed\n")) << runs;
    // each number once, with its last outcome
    const auto numbers = linesOf(cli({"history", "--run", id}).out);
    // Six numbers have two attempts in the record by now, yet each gets a single line.
    ASSERT_EQ(numbers.size(), 12U);
    EXPECT_EQ(
        std::ranges::count_if(
            numbers, [](const std::string& l) { return l.find("  sent  ") != std::string::npos; }),
        9);
}

TEST_F(CliResume, RefusesAnotherTextAnotherListAndARunItCannotReadAgain) {
    const CliResult first = run({"--gate", "auto"});
    const std::string id = runIdOf(first);
    const CliResult text = run({"--resume", id}, "Hello");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "run " + id + " sent another text\n");
    // One more number makes it another list, though all the earlier ones are still in it.
    m_catalogues.write("list", readFile(path("list")) + "89010000009\n");
    // The refused resume above opened no run of its own, so "last" still means the first one.
    const CliResult list = run({"--resume", "last"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "run " + id + " sent to another list\n");
    const CliResult unknown = run({"--resume", "20000101-000000-0000"});
    EXPECT_EQ(unknown.err, "No run 20000101-000000-0000 in the record\n");
    // a run of standard input, and one that kept no record, have nothing to resume by
    const CliResult piped =
        send({"--gate", "auto", "--phones", "-", "--text", "Hi"}, "89010000001\n89010000002\n");
    // The list is given as a file this time, but the refusal goes by how the recorded run got its
    // numbers.
    const CliResult fromPipe = run({"--resume", runIdOf(piped)});
    EXPECT_EQ(fromPipe.err, "run " + runIdOf(piped) +
                                " read its numbers from standard input, which can't be read "
                                "again\n");
    // Without a record there is no id to print and no line to add, so both the output and the
    // record's length are checked.
    const std::size_t before = log().size();
    EXPECT_EQ(run({"--gate", "auto", "--no-log"}).err.find("run "), std::string::npos);
    EXPECT_EQ(log().size(), before);
}

// A run killed at a moment of chance, resumed, three times, then resumed to its end: no
// number reached the gate twice, and each reached it once but those under way at a kill,
// which the resumed runs name as started and do not send again. TELVORO_RESUME_NUMBERS sets
// the run's length (2,000 under the label "long"; 300 unless told).
TEST_F(CliRun, AKilledRunResumedNeverSendsANumberTwice) {
    const char* told = std::getenv("TELVORO_RESUME_NUMBERS");
    const int count = told != nullptr ? std::atoi(told) : 300;
    // The delay keeps requests open for a while, so that a kill can fall between a request and its
    // answer.
    LoopbackGate slow(GateBehaviour{.answerDelay = std::chrono::milliseconds(1)});
    m_catalogues.write("opsoses.ini", "");
    m_catalogues.write("gates.ini", gate("Slow", slow.port()));
    std::string list;
    for (int i = 0; i < count; ++i) {
        // The literal does not fit 32 bits, so the sum is made in a wider type and i cannot
        // overflow it.
        list += std::to_string(89020000000 + i) + "\n";
    }
    m_catalogues.write("list", list);
    // Seeded anew each time, so the kills fall at other moments from one test run to the next.
    std::mt19937 chance(std::random_device{}());
    std::set<std::string> started;
    // Rounds 0 to 2 end in a kill and round 3 runs to the end.
    for (int kill = 0; kill <= 3; ++kill) {
        SCOPED_TRACE(kill);
        // Started through RunningCli instead of send(), as the test has to signal the program
        // while it runs. The 8 in --parallel is what bounds the requests open at a kill, and the
        // limit of 3 x 8 further down rests on it.
        Args args{"--catalogues",
                  m_catalogues.path().string(),
                  "send",
                  "--phones",
                  path("list"),
                  "--text",
                  "Hi",
                  "--parallel",
                  "8"};
        if (kill == 0) {
            args.insert(args.end(), {"--gate", "Slow"});
        } else {
            args.insert(args.end(), {"--resume", "last"});
        }
        RunningCli running(args, {}, m_program);
        CliResult result;
        // With 300 numbers the kill comes 1 to 60 answers after those already ended. Three kills
        // thus aim at 180 at most, which leaves work for the last round.
        if (kill < 3) {
            // somewhere in the next fifth of the list
            const std::size_t at =
                slow.ended() + 1 + chance() % static_cast<unsigned>(std::max(count / 5, 1));
            ASSERT_TRUE(running.readUntil([&] { return slow.ended() >= at; }, 30000));
            // SIGKILL can't be caught, so the program gets no chance to finish its record. The
            // next round has just what was written before this moment.
            running.signal(SIGKILL);
            result = running.wait();
            EXPECT_EQ(result.status, -1);
        } else {
            result = running.wait();
            EXPECT_EQ(result.status, 0) << result.err;
        }
        // A line such as "89020000005: resumed as started: not resent" gives the number before its
        // colon. It is a set because several rounds can name the same number.
        for (const std::string& line : linesOf(result.out)) {
            if (line.ends_with(": resumed as started: not resent")) {
                started.insert(line.substr(0, line.find(':')));
            }
        }
    }
    const auto receipts = receiptsOf(slow);
    for (const auto& [number, times] : receipts) {
        EXPECT_EQ(times, 1U) << number;
        // Keeps the record for a look afterwards, only if a number arrived twice and the variable
        // is set; the temporary directory goes away with the test.
        if (times > 1 && std::getenv("TELVORO_KEEP_RECORD") != nullptr) {
            std::filesystem::copy_file(logPath(), "/tmp/kept-sent.log",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(89020000000 + i);
        // A number missing at the gate has to be one that a kill caught after its started note.
        // Any other would have been lost without a word.
        if (!receipts.contains(number)) {
            EXPECT_TRUE(started.contains(number)) << number << " never reached the gate";
        }
    }
    // at most the requests under way at each kill
    EXPECT_LE(started.size(), 3U * 8U);
    // By the loop above these all belong to started. If 296 of 300 arrived and 7 were under way, 4
    // never arrived and 7 - 4 = 3 did, without the program learning of it.
    const std::size_t unreached = static_cast<std::size_t>(count) - receipts.size();
    std::cout << "killed 3 times: " << receipts.size() << " of " << count
              << " numbers reached the gate, each once; " << started.size()
              << " under way at a kill, not resent (" << started.size() - unreached
              << " of them had reached it)\n";
}

} // namespace
} // namespace telvoro::testing
