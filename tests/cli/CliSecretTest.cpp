// telvoro-cli against a gateway's REST interface (PHP's), with the secret from the
// environment, a file or the keyring, and `secret set` and `secret delete`.

#include "CliTestSupport.h"
#include "ServerProcess.h"
#include "SessionKeyring.h"
#include "TempDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace telvoro::testing {
namespace {

namespace fs = std::filesystem;

// What a text goes through: quotes, backslashes, markup, control bytes, a line break (which
// --text sends as CR LF) and Cyrillic.
const std::string kHardText = "Привет \"q\" \\ & <b> 'a' \x01\x1F\ttab\nline";
// Differs from kHardText in the line break alone, so an edit to one has to be made in the other.
// The backslash of \t ends the escape \x1F; a hex digit straight after it would be taken into the
// number.
const std::string kHardTextSent = "Привет \"q\" \\ & <b> 'a' \x01\x1F\ttab\r\nline";

// A REST gateway's PHP handler on loopback, and gates of each kind that reach it.
class CliApiGate : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so m_php.port() is read in the body, once the
    // server exists. m_root is the server's document root and also the place where seen() looks
    // for the handler's log.
    CliApiGate()
        : m_php("php",
                {"-q", "-S", "127.0.0.1:0", "-t", QString::fromStdString(m_root.path().string()),
                 QStringLiteral(TELVORO_CLI_FIXTURES "/api-handler.php")}) {
        const std::string server = "host=127.0.0.1\nport=" + std::to_string(m_php.port()) + "\n";
        // {basic} becomes the base64 of user, colon and secret, as the compose test below spells
        // out. The sections that take these lines differ in where their secret comes from.
        const std::string basic = "user=alice\nheaderscount=1\n"
                                  "header_1=Authorization: Basic {basic}\n";
        // No test here looks up an operator, but the file has to exist, because a missing
        // catalogue fails the run.
        m_catalogues.write("opsoses.ini", "");
        m_catalogues.write(
            "gates.ini",
            "[JSON]\n" + server + basic +
                "path=/api.php\nbody={\"to\": \"{number}\", \"text\": \"{text}\"}\n"
                "bodyformat=json\nencoding=UTF8\nsecret=env:TELVORO_TEST_SECRET\n"
                "[XML]\n" +
                server + basic +
                "path=/api.php\nbody=<message><to>{number}</to><text>{text}</text></message>\n"
                "bodyformat=xml\nencoding=UTF8\nsecret=file:secret.txt\n"
                "[Query]\n" +
                server +
                "method=GET\nuser=bob\nsecret=env:TELVORO_TEST_SECRET\nencoding=UTF8\n"
                "path=/api.php?user={user}&password={secret}&to={number}&text={text}\n"
                "[Header key]\n" +
                server +
                "path=/api.php\nheaderscount=1\nheader_1=X-Api-Key: {secret}\n"
                "secret=env:TELVORO_TEST_SECRET\n"
                "[Keyring JSON]\n" +
                server + basic +
                "path=/api.php\nbody={\"to\": \"{number}\", \"text\": \"{text}\"}\n"
                "bodyformat=json\nencoding=UTF8\nsecret=keyring\n");
        // Mode 0600, since a file that its group may read is refused; RefusesBeforeSendingAnything
        // calls secretFile again to get that refusal.
        secretFile("s3cr\"et&\\\r\nsecond line\n", fs::perms::owner_read | fs::perms::owner_write);
    }

    // fs::permissions replaces the whole mode by default, so the file ends with exactly
    // `permissions`, whatever the umask of the test run.
    void secretFile(const std::string& bytes, fs::perms permissions) const {
        const fs::path file = m_catalogues.write("secret.txt", bytes);
        fs::permissions(file, permissions);
    }

    // Serves both send and compose, which take the same options. The empty braces are the standard
    // input; `program` carries the environment, so a gate with secret=env: needs withSecret()
    // here.
    [[nodiscard]] CliResult run(const std::string& command, const std::string& gate,
                                const std::string& text, CliProgram program = {}) const {
        return runCli(withCatalogues(m_catalogues.path(), {command, "--gate", gate, "--phone",
                                                           "89021234567", "--text", text}),
                      {}, program);
    }

    // What the handler found since the last call.
    [[nodiscard]] std::string seen() const {
        // Removing the log makes a call return just the requests since the one before. With no
        // request there is no log, and the result is "", which is how the tests show that nothing
        // was sent.
        const fs::path log = m_root.path() / "api.log";
        std::string found = readFile(log.string());
        fs::remove(log);
        return found;
    }

    static CliProgram withSecret(const std::string& secret) {
        CliProgram program;
        program.environment = {{"TELVORO_TEST_SECRET", secret}};
        return program;
    }

    [[nodiscard]] const TempDirectory& catalogues() const noexcept { return m_catalogues; }

private:
    // The order of these members matters: m_php's arguments use m_root, which must be built first,
    // and destruction in reverse ends the server object before the directories it works in.
    TempDirectory m_root;
    TempDirectory m_catalogues;
    ServerProcess m_php;
};

// The colon in the secret matters: Basic credentials are split at the first colon, so
// "alice:pa:ss..." must still give the user alice and the rest as the secret.
TEST_F(CliApiGate, AJsonBodyWithBasicAuthenticationFromTheEnvironmentArrivesIntact) {
    const CliResult result = run("send", "JSON", kHardText, withSecret("pa:ss\"word"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The handler ends each request with "--", so comparing the whole log also shows that exactly
    // one request came.
    EXPECT_EQ(seen(),
              "user=alice\nsecret=pa:ss\"word\nto=89021234567\ntext=" + kHardTextSent + "\n--\n");
}

// The text leaves out the control bytes of kHardText, which XML cannot carry; a tab is allowed.
TEST_F(CliApiGate, AnXmlBodyWithTheSecretFromAFileArrivesIntact) {
    const CliResult result = run("send", "XML", "Привет \"q\" & <b> 'a'\ttab");
    EXPECT_EQ(result.status, 0) << result.err;
    // the file's first line, its CR LF left out
    EXPECT_EQ(seen(),
              "user=alice\nsecret=s3cr\"et&\\\nto=89021234567\ntext=Привет \"q\" & <b> 'a'\ttab\n"
              "--\n");
}

TEST_F(CliApiGate, AGetWhosePathPlacesTheValuesSendsThePathAsTheWholeTarget) {
    const CliResult result = run("send", "Query", "Привет & до=встречи", withSecret("p&ss w=rd"));
    EXPECT_EQ(result.status, 0) << result.err;
    // The first two lines are empty because [Query] sends no Authorization header. The secret
    // "p&ss w=rd" would fall apart into several parameters if its &, space and = were not
    // percent-encoded.
    EXPECT_EQ(seen(), "user=\nsecret=\nuser=bob\npassword=p&ss w=rd\nto=89021234567\n"
                      "text=Привет & до=встречи\n--\n");
}

TEST_F(CliApiGate, RefusesBeforeSendingAnything) {
    struct Case {
        const char* name;
        std::string gate;
        std::string text;
        CliProgram program;
        std::string error;
    };
    // The message gives the path twice, once as the name and once in the chmod command to copy.
    const std::string secretPath = catalogues().withSeparator() + "secret.txt";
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run("send", c.gate, c.text, c.program);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // Mode 0640. The change comes after the loop, so that the [XML] case there runs with the file
    // as the constructor left it.
    secretFile("s3cret\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const CliResult readable = run("send", "XML", "hi");
    EXPECT_EQ(readable.status, 1);
    EXPECT_EQ(readable.err, secretPath + " may be read by others: chmod 600 " + secretPath + "\n");
    // The log has not been read since the test began, so this one check covers the three cases and
    // the readable file.
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, ComposeMasksEveryByteOfTheSecretUnlessAskedToShowIt) {
    const std::string body = R"({"to": "89021234567", "text": "hi"})";
    // Builds the whole expected request around the credentials, so the masked and the shown output
    // may differ in nothing else. The body is 35 bytes, hence "Content-length: 35".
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
    // The mask covers the encoded form, user name included, and keeps its length: the 17 bytes of
    // "alice:open sesame" make 24 base64 characters and so 24 asterisks.
    EXPECT_EQ(masked.out, request(std::string(basic.size(), '*')));

    CliProgram program = withSecret("open sesame");
    // Calls runCli directly, since run() has no place for the extra --show-secrets.
    const CliResult shown = runCli(
        withCatalogues(catalogues().path(), {"compose", "--gate", "JSON", "--phone", "89021234567",
                                             "--text", "hi", "--show-secrets"}),
        {}, program);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, request(basic));
}

TEST_F(CliApiGate, TheKeyringKeepsTheSecretFromSetToDelete) {
    // Every run below gets this keyring's bus address, so the keyring of the person running the
    // tests stays out of it. The object must live until the last run.
    const SessionKeyring keyring;
    CliProgram program;
    program.environment = {{"DBUS_SESSION_BUS_ADDRESS", keyring.address()}};
    const auto secret = [&](const std::string& command, const std::string& input) {
        return runCli(withCatalogues(catalogues().path(), {"secret", command, "Keyring JSON"}),
                      input, program);
    };
    // Expected twice, before the secret is set and after it is deleted, so a delete that left
    // something behind would show. The gate's name holds a space, hence the quotes in the
    // suggested command.
    const std::string missing = "No secret for gate Keyring JSON in the keyring: store one with "
                                "telvoro-cli secret set 'Keyring JSON'\n";

    const CliResult before = run("send", "Keyring JSON", "hi", program);
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(before.err, missing);

    // The first line of standard input is the secret; the send below shows that the second was
    // dropped.
    const CliResult set = secret("set", "kept in the keyring\nnot this line\n");
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");
    const CliResult sent = run("send", "Keyring JSON", kHardText, program);
    EXPECT_EQ(sent.status, 0) << sent.err;
    // One request in the log also proves that the send without a secret reached nothing.
    EXPECT_EQ(seen(), "user=alice\nsecret=kept in the keyring\nto=89021234567\ntext=" +
                          kHardTextSent + "\n--\n");

    const CliResult deleted = secret("delete", "");
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    const CliResult after = run("send", "Keyring JSON", "hi", program);
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.err, missing);
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, WithoutASessionBusTheKeyringErrorNamesTheOtherForms) {
    CliProgram program;
    // nothing to find a bus by: no address, no runtime directory with a bus, no display
    const TempDirectory runtime;
    // std::nullopt takes a variable out of the child's environment, which is not the same as
    // setting it to an empty string.
    program.environment = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                           {"XDG_RUNTIME_DIR", runtime.path().string()},
                           {"DISPLAY", std::nullopt}};
    // send and secret set must fail with the same text, so a user learns of the other forms from
    // whichever is tried first.
    const std::string error = "No keyring reachable (no session bus): keep the secret of gate "
                              "Keyring JSON in secret=env:NAME or secret=file:PATH instead\n";
    const CliResult sent = run("send", "Keyring JSON", "hi", program);
    EXPECT_EQ(sent.status, 1);
    EXPECT_EQ(sent.err, error);
    const CliResult set = runCli(
        withCatalogues(catalogues().path(), {"secret", "set", "Keyring JSON"}), "x\n", program);
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, error);
    EXPECT_EQ(seen(), "");
}

TEST_F(CliApiGate, SecretSetNeedsAGateOfTheNameAndASecret) {
    // A usable secret is given here, so the unknown name is what fails. The second run names a
    // gate that exists and gives an empty line, which counts as no secret.
    const CliResult unknown =
        runCli(withCatalogues(catalogues().path(), {"secret", "set", "Nowhere"}), "x\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "No gate named \"Nowhere\"\n");
    const CliResult empty =
        runCli(withCatalogues(catalogues().path(), {"secret", "set", "JSON"}), "\n");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "No secret on standard input\n");
}

} // namespace
} // namespace telvoro::testing
