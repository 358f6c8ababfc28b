// telvoro-cli against a gateway's REST interface (PHP's), with the secret from the
// environment, a file or the keyring, and `secret set` and `secret delete`; and a secret that
// no output, record or history shows, whatever the gate echoes of it.

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "SessionKeyring.h"
#include "TempDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::testing {
namespace {

namespace fs = std::filesystem;

// What a text goes through: quotes, backslashes, markup, control bytes, a line break (which
// --text sends as CR LF) and Cyrillic.
const std::string kHardText = "Привет \"q\" \\ & <b> 'a' \x01\x1F\ttab\nline";
// Differs from the text above in its line break alone. The quotes, the control bytes and the
// Cyrillic have to come back just as they were.
const std::string kHardTextSent = "Привет \"q\" \\ & <b> 'a' \x01\x1F\ttab\r\nline";

// A REST gateway's PHP handler on loopback, and gates of each kind that reach it.
class CliApiGate : public ::testing::Test {
protected:
    // The server gets the root directory's path on its command line, so m_root has to be declared,
    // and with it built, before m_php. Port 0 lets the system pick a free port, which port() then
    // tells the gate sections.
    CliApiGate()
        : m_php("php",
                {"-q", "-S", "127.0.0.1:0", "-t", QString::fromStdString(m_root.path().string()),
                 QStringLiteral(TELVORO_CLI_FIXTURES "/api-handler.php")}) {
        // Shared by the gates that authenticate in a header: {basic} becomes the base64 of the
        // user, a colon and the secret.
        const std::string basic = "user=alice\nheaderscount=1\n"
                                  "header_1=Authorization: Basic {basic}\n";
        m_catalogues.write("opsoses.ini", "");
        // The gates differ in where the secret comes from (environment, file or keyring) and in
        // where it goes (a Basic header, the query or a header of its own). The file is named
        // without a directory and lies beside the catalogue.
        m_catalogues.write(
            "gates.ini",
            loopbackGateSection("JSON", m_php.port()) + basic +
                "path=/api.php\nbody={\"to\": \"{number}\", \"text\": \"{text}\"}\n"
                "bodyformat=json\nencoding=UTF8\nsecret=env:TELVORO_TEST_SECRET\n" +
                loopbackGateSection("XML", m_php.port()) + basic +
                "path=/api.php\nbody=<message><to>{number}</to><text>{text}</text></message>\n"
                "bodyformat=xml\nencoding=UTF8\nsecret=file:secret.txt\n" +
                loopbackGateSection("Query", m_php.port()) +
                "method=GET\nuser=bob\nsecret=env:TELVORO_TEST_SECRET\nencoding=UTF8\n"
                "path=/api.php?user={user}&password={secret}&to={number}&text={text}\n" +
                loopbackGateSection("Header key", m_php.port()) +
                "path=/api.php\nheaderscount=1\nheader_1=X-Api-Key: {secret}\n"
                "secret=env:TELVORO_TEST_SECRET\n" +
                loopbackGateSection("Keyring JSON", m_php.port()) + basic +
                "path=/api.php\nbody={\"to\": \"{number}\", \"text\": \"{text}\"}\n"
                "bodyformat=json\nencoding=UTF8\nsecret=keyring\n");
        // Has a quote, an ampersand and a backslash, then a CR LF and a second line, so a test can
        // tell that just the first line is taken, without its line end. The owner's rights alone
        // are what lets the file pass.
        secretFile("s3cr\"et&\\\r\nsecond line\n", fs::perms::owner_read | fs::perms::owner_write);
    }

    // Tests call it again to put other bytes or other rights in place of those the constructor
    // set.
    void secretFile(const std::string& bytes, fs::perms permissions) const {
        const fs::path file = m_catalogues.write("secret.txt", bytes);
        // Replaces the rights as a whole, so neither the umask nor an earlier call leaves any
        // behind.
        fs::permissions(file, permissions);
    }

    // Serves send and compose alike, since both take a gate, a number and a text. A test that
    // needs a further option calls runCli itself. Without a program the secret's variable is not
    // set.
    [[nodiscard]] CliResult run(const std::string& command, const std::string& gate,
                                const std::string& text, CliProgram program = {}) const {
        return runCli(withCatalogues(m_catalogues.path(), {command, "--gate", gate, "--phone",
                                                           "89021234567", "--text", text}),
                      {}, program);
    }

    // What the handler found since the last call.
    [[nodiscard]] std::string seen() const {
        const fs::path log = m_root.path() / "api.log";
        // Tests take an empty string as proof that no request reached the handler.
        std::string found = readFile(log.string());
        // Taking the log away makes the next call report later requests alone. If there is none,
        // remove just returns false.
        fs::remove(log);
        return found;
    }

    // Sets the variable for the started program only, so the cases can't affect one another
    // through the test's own environment.
    static CliProgram withSecret(const std::string& secret) {
        CliProgram program;
        program.environment = {{"TELVORO_TEST_SECRET", secret}};
        return program;
    }

    [[nodiscard]] const TempDirectory& catalogues() const noexcept { return m_catalogues; }

private:
    // Built before the server that serves it and destroyed after it, as members go in the reverse
    // order of their declaration.
    TempDirectory m_root;
    TempDirectory m_catalogues;
    ServerProcess m_php;
};

TEST_F(CliApiGate, AJsonBodyWithBasicAuthenticationFromTheEnvironmentArrivesIntact) {
    // The secret has a colon of its own. In Basic credentials the first colon ends the user name,
    // so the rest has to arrive as one password.
    const CliResult result = run("send", "JSON", kHardText, withSecret("pa:ss\"word"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole log is compared, so a second request or a further field would show as well.
    EXPECT_EQ(seen(),
              "user=alice\nsecret=pa:ss\"word\nto=89021234567\ntext=" + kHardTextSent + "\n--\n");
}

TEST_F(CliApiGate, AnXmlBodyWithTheSecretFromAFileArrivesIntact) {
    // The text leaves out the control bytes of kHardText, which XML cannot carry, but keeps the
    // markup, the quotes and a tab. No variable is set, so the secret can only have come from the
    // file.
    const CliResult result = run("send", "XML", "Привет \"q\" & <b> 'a'\ttab");
    EXPECT_EQ(result.status, 0) << result.err;
    // the file's first line, its CR LF left out
    EXPECT_EQ(seen(),
              "user=alice\nsecret=s3cr\"et&\\\nto=89021234567\ntext=Привет \"q\" & <b> 'a'\ttab\n"
              "--\n");
}

TEST_F(CliApiGate, AGetWhosePathPlacesTheValuesSendsThePathAsTheWholeTarget) {
    // The text and the secret both hold characters that part a query, & and =. Left as they are
    // they would cut a value short or add a field.
    const CliResult result = run("send", "Query", "Привет & до=встречи", withSecret("p&ss w=rd"));
    EXPECT_EQ(result.status, 0) << result.err;
    // The first two lines are empty because this gate sends no Basic header. The values after them
    // were read from the query, and number and text are not added to it a second time.
    EXPECT_EQ(seen(), "user=\nsecret=\nuser=bob\npassword=p&ss w=rd\nto=89021234567\n"
                      "text=Привет & до=встречи\n--\n");
}

TEST_F(CliApiGate, RefusesBeforeSendingAnything) {
    // One refusal each: the gate, the text and environment that cause it, and the exact message.
    struct Case {
        const char* name;
        std::string gate;
        std::string text;
        CliProgram program;
        std::string error;
    };
    // The messages name the file by its full path, so the expected text is put together from this
    // test's own directory.
    const std::string secretPath = catalogues().withSeparator() + "secret.txt";
    // The first two cases leave the environment as it is. The second gets past its secret, which
    // comes from the file, and fails on the text. The third would add a header line of its own if
    // its CR LF went out.
    const Case cases[] = {
        {"no such variable",
         "JSON",
         "hi",
         {},
         "Gate JSON: environment variable "
         "TELVORO_TEST_SECRET is not set\n"},
        {"a byte XML cannot carry",
         "XML",
         "bell \x07",
         {},
         "Gate XML: {text} holds the byte 0x07, which XML cannot carry\n"},
        {"a secret that breaks its header line", "Header key", "hi",
         withSecret("x\r\nInjected: yes"), "Gate Header key: header_1 is not a header line\n"},
        // an empty password is no password
        {"an empty variable", "JSON", "hi", withSecret(""),
         "Gate JSON: environment variable TELVORO_TEST_SECRET is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run("send", c.gate, c.text, c.program);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // The bytes are a good secret this time; the group's right to read is the one thing that makes
    // the program refuse it.
    secretFile("s3cret\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const CliResult readable = run("send", "XML", "hi");
    EXPECT_EQ(readable.status, 1);
    EXPECT_EQ(readable.err, secretPath + " may be read by others: chmod 600 " + secretPath + "\n");
    // An empty first line means no secret. The program must not move on to the second line and
    // send that.
    secretFile("\nsecond line\n", fs::perms::owner_read | fs::perms::owner_write);
    const CliResult empty = run("send", "XML", "hi");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, secretPath + " holds no secret\n");
    // The log was not read before in this test, so this one check covers all the refusals above,
    // the cases in the table included.
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, ComposeMasksEveryByteOfTheSecretUnlessAskedToShowIt) {
    // Spelled out here instead of taken from the output, as the expected Content-length is worked
    // out from it.
    const std::string body = R"({"to": "89021234567", "text": "hi"})";
    // Builds the whole expected request around one varying part, the credentials, so the masked
    // and the open form are compared to the last byte.
    const auto request = [&](const std::string& authorization) {
        return "POST /api.php HTTP/1.0\r\nContent-type: application/json\r\nReferer: "
               "127.0.0.1\r\nAuthorization: Basic " +
               authorization + "\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    };
    // base64 of "alice:open sesame"
    const std::string basic = "YWxpY2U6b3BlbiBzZXNhbWU=";
    const CliResult masked = run("compose", "JSON", "hi", withSecret("open sesame"));
    EXPECT_EQ(masked.status, 0) << masked.err;
    // The 17 bytes of user, colon and secret make 24 characters of base64, all of them starred.
    // The user name is covered too, as a group of four characters can hold bytes of both sides of
    // the colon.
    EXPECT_EQ(masked.out, request(std::string(basic.size(), '*')));

    CliProgram program = withSecret("open sesame");
    // Calls runCli directly because run() has no place for --show-secrets.
    const CliResult shown = runCli(
        withCatalogues(catalogues().path(), {"compose", "--gate", "JSON", "--phone", "89021234567",
                                             "--text", "hi", "--show-secrets"}),
        {}, program);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, request(basic));
}

TEST_F(CliApiGate, TheKeyringKeepsTheSecretFromSetToDelete) {
    // A keyring on a bus of its own, whose address goes to the program below. The secrets of the
    // user who runs the tests are neither read nor changed.
    const SessionKeyring keyring;
    CliProgram program;
    program.environment = {{"DBUS_SESSION_BUS_ADDRESS", keyring.address()}};
    // The input matters for "set", which reads the secret from it; "delete" gets an empty one.
    const auto secret = [&](const std::string& command, const std::string& input) {
        return runCli(withCatalogues(catalogues().path(), {"secret", command, "Keyring JSON"}),
                      input, program);
    };
    // The gate's name has a blank, so the command in the message has it in quotes and can be
    // copied into a shell as it stands.
    const std::string missing = "No secret for gate Keyring JSON in the keyring: store one with "
                                "telvoro-cli secret set 'Keyring JSON'\n";

    // Shows that the keyring starts out without the secret, so the send that works later owes it
    // to "set".
    const CliResult before = run("send", "Keyring JSON", "hi", program);
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(before.err, missing);

    // Like a secret file, standard input counts up to its first line break; the second line must
    // not turn up at the gate.
    const CliResult set = secret("set", "kept in the keyring\nnot this line\n");
    EXPECT_EQ(set.status, 0) << set.err;
    // Storing succeeds without a word, so nothing here could repeat the secret.
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");
    const CliResult sent = run("send", "Keyring JSON", kHardText, program);
    EXPECT_EQ(sent.status, 0) << sent.err;
    // One request stands in the log, so the refused send before "set" reached nothing. Reading it
    // also clears the log for the check at the end.
    EXPECT_EQ(seen(), "user=alice\nsecret=kept in the keyring\nto=89021234567\ntext=" +
                          kHardTextSent + "\n--\n");

    const CliResult deleted = secret("delete", "");
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    const CliResult after = run("send", "Keyring JSON", "hi", program);
    // The same refusal as before "set": once deleted, the secret is not remembered from the send
    // that worked.
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.err, missing);
    // Covers the send after the delete alone, as the log was emptied above.
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, WithoutASessionBusTheKeyringErrorNamesTheOtherForms) {
    CliProgram program;
    // nothing to find a bus by: no address, no runtime directory with a bus, no display
    const TempDirectory runtime;
    // The two variables with nullopt are taken away, and the runtime directory is a new, empty
    // one. All three are needed, or the program could still reach the bus of the session that runs
    // the tests.
    program.environment = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                           {"XDG_RUNTIME_DIR", runtime.path().string()},
                           {"DISPLAY", std::nullopt}};
    // One message for sending and for storing, which points to the two forms that work without a
    // bus.
    const std::string error = "No keyring reachable (no session bus): keep the secret of gate "
                              "Keyring JSON in secret=env:NAME or secret=file:PATH instead\n";
    const CliResult sent = run("send", "Keyring JSON", "hi", program);
    EXPECT_EQ(sent.status, 1);
    EXPECT_EQ(sent.err, error);
    // Storing has a secret on its input here, so the missing keyring is the one reason to fail.
    const CliResult set = runCli(
        withCatalogues(catalogues().path(), {"secret", "set", "Keyring JSON"}), "x\n", program);
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, error);
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, SecretSetNeedsAGateOfTheNameAndASecret) {
    // The name is checked against the catalogue even though a secret is ready on the input, so a
    // mistyped name stores nothing.
    const CliResult unknown =
        runCli(withCatalogues(catalogues().path(), {"secret", "set", "Nowhere"}), "x\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "No gate named \"Nowhere\"\n");
    // The gate exists this time, and the input holds an empty line, which counts as no secret.
    const CliResult empty =
        runCli(withCatalogues(catalogues().path(), {"secret", "set", "JSON"}), "\n");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "No secret on standard input\n");
}

// The record of the sends in `state`, a JSON object a line.
std::vector<nlohmann::json> recordsIn(const TempDirectory& state) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(readFile((state.path() / "telvoro/sent.log").string()));
    for (std::string line; std::getline(lines, line);) {
        // Throws on a line that is not whole JSON, which fails the test that asked. An empty
        // record gives an empty vector.
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

// A gate that has moved to HTTPS sends the request on to itself over https, its query and
// the secret in it echoed in the Location: the line, the record and history mask the secret,
// and say what the catalogue lacks.
TEST(CliSecretEcho, AnHttpsRedirectMasksTheSecretAndSaysSetTls) {
    const TempDirectory root;
    const TempDirectory catalogues;
    const TempDirectory state;
    // Runs another script than the fixture above, and its directory has to outlive it, so root is
    // declared first.
    const ServerProcess php("php", {"-q", "-S", "127.0.0.1:0", "-t",
                                    QString::fromStdString(root.path().string()),
                                    QStringLiteral(TELVORO_CLI_FIXTURES "/gate-answers.php")});
    catalogues.write("opsoses.ini", "");
    // The path places the user and the secret in the query, which is how they get into the address
    // that the gate sends back.
    catalogues.write("gates.ini",
                     loopbackGateSection("Rest", php.port(),
                                         {"method=GET",
                                          "path=/rest/send?login={user}&psw={secret}&phones="
                                          "{number}&mes={text}",
                                          "user=me", "secret=env:GSEC"}));
    CliProgram program;
    program.environment = {
        {"GSEC", "TopSecret42"}, {"XDG_STATE_HOME", state.path().string()}, {"TZ", "UTC"}};
    // The secret has eleven bytes and leaves eleven stars, while the rest of the address stays
    // readable. The same string is expected on the output line, in the record and in history.
    const std::string reason =
        "HTTP/1.0 301 Moved Permanently, to https://127.0.0.1/rest/send?login=me&psw=***********"
        "&phones=89021234567&mes=hi; the gate moved to https: set tls=1";

    const CliResult sent =
        runCli(withCatalogues(catalogues.path(),
                              {"send", "--gate", "Rest", "--phone", "89021234567", "--text", "hi"}),
               {}, program);
    // Status 3 stands apart from the 1 of a refusal: the request went out, but the answer does not
    // say that the message was taken. The error stream stays empty, since the line goes to
    // standard output.
    EXPECT_EQ(sent.status, 3) << sent.err;
    EXPECT_EQ(sent.err, "");
    // The start and the end are compared apart, so the number of bytes between them is left open.
    EXPECT_TRUE(sent.out.starts_with("sent ")) << sent.out;
    EXPECT_TRUE(sent.out.ends_with(" bytes to 127.0.0.1:" + std::to_string(php.port()) +
                                   ": not confirmed: " + reason + "\n"))
        << sent.out;

    const auto records = recordsIn(state);
    // One send leaves one attempt, so the redirect was not followed with a second one.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"], "unconfirmed");
    EXPECT_EQ(records[0]["status"], "HTTP/1.0 301 Moved Permanently");
    EXPECT_EQ(records[0]["error"], reason);

    // Runs without a catalogue, and so has no gate section to learn the secret's source from. What
    // it prints can only be as well masked as the record is.
    const CliResult history = runCli({"history"}, {}, program);
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_TRUE(history.out.ends_with("  not confirmed  " + reason + "\n")) << history.out;
    // Searches the file's raw bytes, so the secret would be found in any field and not just in
    // those compared above.
    EXPECT_EQ(readFile((state.path() / "telvoro/sent.log").string()).find("TopSecret42"),
              std::string::npos);
    EXPECT_EQ(history.out.find("TopSecret42"), std::string::npos);
}

// Gates that echo the secret in each form it went out in, each in its own place of the
// answer: every byte of it is masked in the line and in the record, before anything escapes
// or cuts the gate's words.
TEST(CliSecretEcho, NoFormOfTheSecretReachesTheOutputOrTheRecord) {
    // markup, a quotation mark, a blank and a backslash: each escaping writes it otherwise
    const std::string secret = "p&ss \"w<rd\\";
    // In order: plain, percent-encoded as in a query, escaped for JSON, escaped for XML, and
    // inside the Basic credentials. The & alone stays itself in the first and third, becomes %26
    // in the second and &amp; in the fourth. The cases below pick a form by its index, so the
    // order matters.
    const std::vector<std::string> forms{secret, "p%26ss+%22w%3Crd%5C", "p&ss \\\"w<rd\\\\",
                                         "p&amp;ss &quot;w&lt;rd\\",
                                         // base64 of "me:" and the secret
                                         "bWU6cCZzcyAidzxyZFw="};
    // One star for each byte of the form as the gate echoed it, not of the secret itself: 11 for
    // the plain one, 19 for the percent-encoded one.
    const auto stars = [](const std::string& form) { return std::string(form.size(), '*'); };
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
    // Each gate echoes another form in another place: the status line, a Location, a JSON field,
    // an answer that is no HTTP, and the Basic credentials. Those that refuse end with 1 and speak
    // on the error stream; those that leave the outcome open end with 3 and speak on standard
    // output.
    const struct {
        const char* gate;
        std::string answer;
        int status;
        std::string out; // after "sent N bytes to HOST:PORT: "; empty: none
        std::string err;
    } cases[] = {
        {"Status", "HTTP/1.1 400 Bad key " + secret + "\r\n\r\n", 1, "",
         "Gate Status answered \"HTTP/1.1 400 Bad key " + stars(secret) + "\"\n"},
        {"Location", "HTTP/1.1 302 Found\r\nLocation: /login?psw=" + forms[1] + "\r\n\r\n", 3,
         "not confirmed: HTTP/1.1 302 Found, to /login?psw=" + stars(forms[1]), ""},
        {"Json", ok + "{\"status\": \"bad key " + forms[2] + "\"}", 1, "",
         "Gate Json answered \"HTTP/1.1 200 OK\" with /status \"bad key " + stars(forms[2]) +
             "\"\n"},
        {"Xml", "<error>bad key " + forms[3] + "</error>\n", 3,
         "not confirmed: no HTTP answer: \"<error>bad key " + stars(forms[3]) + "</error>\"", ""},
        {"Basic", ok + "{\"status\": \"no account Basic " + forms[4] + "\"}", 1, "",
         "Gate Basic answered \"HTTP/1.1 200 OK\" with /status \"no account Basic " +
             stars(forms[4]) + "\"\n"},
    };
    const TempDirectory catalogues;
    const TempDirectory state;
    // Held by pointer, so a gate stays where it is while the vector grows. They all keep listening
    // until the test ends, and gates[i] is the one of cases[i].
    std::vector<std::unique_ptr<LoopbackGate>> gates;
    std::string sections;
    for (const auto& c : cases) {
        gates.push_back(std::make_unique<LoopbackGate>(GateBehaviour{.answer = c.answer}));
        // Each gate gets the secret both in its query and in its Basic header, so whichever form
        // its answer echoes did go out. The replyjson line makes the field /status decide, and a
        // text there instead of 0 is a refusal.
        sections += loopbackGateSection(c.gate, gates.back()->port(),
                                        {"path=/sms?psw={secret}", "user=me", "secret=env:GSEC",
                                         "headerscount=1", "header_1=Authorization: Basic {basic}",
                                         "replyjson=/status=0"});
    }
    catalogues.write("opsoses.ini", "");
    catalogues.write("gates.ini", sections);
    CliProgram program;
    program.environment = {{"GSEC", secret}, {"XDG_STATE_HOME", state.path().string()}};
    // Goes by index because the port belongs to the gate at the same place in the other vector.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.gate);
        const CliResult result =
            runCli(withCatalogues(catalogues.path(), {"send", "--gate", c.gate, "--phone",
                                                      "89021234567", "--text", "hi"}),
                   {}, program);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // A refusal leaves standard output empty, so the line has to be looked for in one stream
        // only.
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_TRUE(result.out.ends_with(
                " bytes to 127.0.0.1:" + std::to_string(gates[i]->port()) + ": " + c.out + "\n"))
                << result.out;
        }
    }
    // Read once, after all the sends, so each form is searched for in the records of all the gates
    // and not just in that of its own.
    const std::string record = readFile((state.path() / "telvoro/sent.log").string());
    // Shows that there is a record for each case; without it the searches below would also pass on
    // an empty file.
    EXPECT_EQ(recordsIn(state).size(), std::size(cases));
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        // as the record's JSON writes it, too
        const std::string inJson = nlohmann::json(form).dump();
        // dump() puts quotation marks around the string, and substr takes them off again. What is
        // left is the form with its quotes and backslashes escaped, which is how a leak would
        // stand in the file.
        EXPECT_EQ(record.find(inJson.substr(1, inJson.size() - 2)), std::string::npos) << record;
    }
}

// A secret typed into the catalogue, where only its place belongs, is never shown: not by
// the send and its record, nor by check or show; a cut one neither.
TEST(CliSecretEcho, ASecretTypedIntoTheCatalogueIsNeverShown) {
    const TempDirectory catalogues;
    const TempDirectory state;
    const std::string typed = "hunter6";
    // Longer than the 255 characters a value is cut to, so it brings out the message about the
    // cut, which quotes the value.
    const std::string longTyped(300, 'k');
    catalogues.write("opsoses.ini", "[Op]\nprefix_1=8\nsupportedgatescount=2\ngate_1=A2\n"
                                    "gate_2=Long\n");
    // No gate listens for these two, as the send is refused before it would connect. A2 uses the
    // secret in its path and Long does not, but check looks at both.
    catalogues.write("gates.ini", "[A2]\nhost=127.0.0.1\npath=/sms?psw={secret}\nsecret=" + typed +
                                      "\n[Long]\nhost=127.0.0.1\npath=/sms\nsecret=" + longTyped +
                                      "\n");
    CliProgram program;
    program.environment = {{"XDG_STATE_HOME", state.path().string()}};
    // The message names the accepted forms and says nothing of what was typed in their place.
    const std::string refused = "Gate A2: secret= holds none of keyring, env:NAME, file:PATH; a "
                                "secret itself never goes into the catalogue";

    const CliResult sent =
        runCli(withCatalogues(catalogues.path(),
                              {"send", "--gate", "A2", "--phone", "89021234567", "--text", "hi"}),
               {}, program);
    EXPECT_EQ(sent.status, 1);
    EXPECT_EQ(sent.err, refused + "\n");
    const auto records = recordsIn(state);
    // The refused send is recorded all the same, so the record is one more place the typed secret
    // could have got into.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["error"], refused);

    const std::string file = catalogues.withSeparator() + "gates.ini: ";
    const std::string none = "secret: holds none of keyring, env:NAME, file:PATH; a secret itself "
                             "never goes into the catalogue\n";
    const CliResult check = runCli(withCatalogues(catalogues.path(), {"check"}));
    EXPECT_EQ(check.status, 1);
    // The long value gives two lines: first the cut, with 255 stars where the value would be
    // quoted, then the same complaint that A2 gets.
    EXPECT_EQ(check.out, file + "[A2] " + none + file +
                             "[Long] secret: value of 300 characters cut to 255: \"" +
                             std::string(255, '*') + "\"\n" + file + "[Long] " + none);

    const CliResult show = runCli(withCatalogues(catalogues.path(), {"show", "gates"}));
    EXPECT_EQ(show.status, 0);
    // Seven stars for the seven bytes of the typed secret; the line itself stays, so a reader sees
    // that something is set.
    EXPECT_NE(show.out.find("\nsecret=*******\n"), std::string::npos) << show.out;
    // 255 stars and not 300, as show works with the value after the cut.
    EXPECT_NE(show.out.find("\nsecret=" + std::string(255, '*') + "\n"), std::string::npos);
    // Both streams of all three commands are searched, whichever of them a message went to.
    for (const CliResult* result : {&sent, &check, &show}) {
        EXPECT_EQ((result->out + result->err).find(typed), std::string::npos);
        // Three in a row, since a single k also stands in words of the messages such as "keyring".
        // Any longer rest of the long secret contains them.
        EXPECT_EQ((result->out + result->err).find("kkk"), std::string::npos);
    }
    EXPECT_EQ(readFile((state.path() / "telvoro/sent.log").string()).find(typed),
              std::string::npos);
}

} // namespace
} // namespace telvoro::testing
