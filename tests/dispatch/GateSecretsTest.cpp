// Where a gate's secret comes from, and the keys that judge an answer.

#include "dispatch/GateSecrets.h"

#include "ExpectThrowMessage.h"
#include "TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace telvoro {
namespace {

namespace fs = std::filesystem;
using Kind = SecretPlace::Kind;

// The word before the first colon is matched in any case, while what follows is kept exactly,
// further colons included. A known word with nothing after its colon is invalid, and an invalid
// value comes back whole in where.
TEST(GateSecrets, ReadsWhereTheSecretIsKept) {
    const struct {
        const char* value;
        Kind kind;
        const char* where;
    } cases[] = {
        {"", Kind::none, ""},
        {"keyring", Kind::keyring, ""},
        {"KeyRing", Kind::keyring, ""},
        {"env:SMS_KEY", Kind::environment, "SMS_KEY"},
        {"ENV:SMS_KEY", Kind::environment, "SMS_KEY"},
        {"file:secret.txt", Kind::file, "secret.txt"},
        {"file:/etc/x:y", Kind::file, "/etc/x:y"},
        {"env:", Kind::invalid, "env:"},
        {"file:", Kind::invalid, "file:"},
        {"hunter2", Kind::invalid, "hunter2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SecretPlace place = secretPlace(c.value);
        EXPECT_EQ(place.kind, c.kind);
        EXPECT_EQ(place.where, c.where);
    }
}

// The temporary directory plays the catalogue's directory, against which a relative file: path is
// resolved.
class CatalogueSecretsTest : public ::testing::Test {
protected:
    CatalogueSecretsTest() { gate.name = "Api"; }

    std::string secretOf(const std::string& where) {
        gate.secret = where;
        // The keyring is a callback that reads the fixture's members at the time of the call, so a
        // test can change the entry between calls and count the lookups.
        CatalogueSecrets secrets(directory.withSeparator(), [this](const Gateway&) {
            ++keyringAsked;
            return keyring;
        });
        return secrets.secretOf(gate);
    }
    // The permissions are set outright after writing, so neither the umask nor an earlier file of
    // the same name decides them.
    fs::path file(const std::string& name, const std::string& bytes, fs::perms permissions) {
        const fs::path path = directory.write(name, bytes);
        fs::permissions(path, permissions);
        return path;
    }

    testing::TempDirectory directory;
    Gateway gate;
    // No value stands for a keyring without an entry for the gate.
    std::optional<std::string> keyring;
    int keyringAsked = 0;
    // Reading and writing for the owner alone is mode 600, the one that the refusal tells the user
    // to set.
    static constexpr fs::perms kOwn = fs::perms::owner_read | fs::perms::owner_write;
};

TEST_F(CatalogueSecretsTest, TakesTheFirstLineOfAFileOfTheUsersAlone) {
    // The line end, LF or CR LF, is not part of the secret, and a file without one gives all it
    // holds.
    file("lf", "first\nsecond\n", kOwn);
    file("crlf", "first\r\nsecond", kOwn);
    file("bare", "no line end", kOwn);
    EXPECT_EQ(secretOf("file:lf"), "first");
    EXPECT_EQ(secretOf("file:crlf"), "first");
    // An absolute path is taken as it is, not appended to the catalogue's directory.
    EXPECT_EQ(secretOf("file:" + (directory.path() / "bare").string()), "no line end");
    // an empty first line would go out as an empty password
    for (const char* empty : {"", "\n", "\r\nsecond\n"}) {
        // Printed this way, the line breaks show as escapes in the trace of a failure.
        SCOPED_TRACE(::testing::PrintToString(empty));
        file("empty", empty, kOwn);
        // The third case has text on its second line, which must not step in for the empty first.
        EXPECT_THROW_MSG((void)secretOf("file:empty"),
                         directory.withSeparator() + "empty holds no secret");
    }

    const std::string path = directory.withSeparator() + "open";
    file("open", "x\n", kOwn | fs::perms::others_read);
    EXPECT_THROW_MSG((void)secretOf("file:open"),
                     path + " may be read by others: chmod 600 " + path);
    // The file is readable by the group alone this time, which is enough to be refused.
    file("open", "x\n", kOwn | fs::perms::group_read);
    EXPECT_THROW_MSG((void)secretOf("file:open"),
                     path + " may be read by others: chmod 600 " + path);
    EXPECT_THROW_MSG((void)secretOf("file:none"),
                     "Can't read " + directory.withSeparator() + "none: No such file or directory");
    // The dot resolves to the directory itself, which exists and may be opened, so only the check
    // of the file's type refuses it.
    EXPECT_THROW_MSG((void)secretOf("file:."),
                     "Can't read " + directory.withSeparator() + ".: not a regular file");
}

TEST_F(CatalogueSecretsTest, TakesTheEnvironmentAndTheKeyringAndSaysWhatIsMissing) {
    ::setenv("TELVORO_TEST_SECRET", "from the environment", 1);
    // Set but empty and not set at all are told apart, each with a message of its own. The
    // variable belongs to the whole process, hence a name that only a test would use.
    EXPECT_EQ(secretOf("env:TELVORO_TEST_SECRET"), "from the environment");
    ::setenv("TELVORO_TEST_SECRET", "", 1);
    EXPECT_THROW_MSG((void)secretOf("env:TELVORO_TEST_SECRET"),
                     "Gate Api: environment variable TELVORO_TEST_SECRET is empty");
    ::unsetenv("TELVORO_TEST_SECRET");
    EXPECT_THROW_MSG((void)secretOf("env:TELVORO_TEST_SECRET"),
                     "Gate Api: environment variable TELVORO_TEST_SECRET is not set");

    keyring = "from the keyring";
    EXPECT_EQ(secretOf("keyring"), "from the keyring");
    keyring.reset();
    // The blank in the name shows that the command in the message is quoted and can be pasted into
    // a shell.
    gate.name = "My gate";
    EXPECT_THROW_MSG((void)secretOf("keyring"), "No secret for gate My gate in the keyring: store "
                                                "one with telvoro-cli secret set 'My gate'");
    // One lookup found the entry and one did not; the env: values before them never reached the
    // keyring.
    EXPECT_EQ(keyringAsked, 2);

    gate.name = "Api";
    EXPECT_THROW_MSG((void)secretOf(""), "Gate Api: {secret} and {basic} need a secret key: "
                                         "keyring, env:NAME or file:PATH");
    // a value of no form may be the secret typed in: the message names the key alone
    for (const char* typed : {"hunter2", "env:", "file:"}) {
        SCOPED_TRACE(typed);
        // secretPlace returns such a value in where, so this message must be worded without it, or
        // a password would end up on the screen or in a log.
        EXPECT_THROW_MSG((void)secretOf(typed),
                         "Gate Api: secret= holds none of keyring, env:NAME, file:PATH; a secret "
                         "itself never goes into the catalogue");
    }
}

TEST(GateSecrets, QuotesANameForTheShellOnlyWhereItNeedsIt) {
    EXPECT_EQ(shellWord("Northwind-JSON_2"), "Northwind-JSON_2");
    EXPECT_EQ(shellWord("My gate"), "'My gate'");
    // No escape works inside single quotes, so the quoting is closed, an escaped quote is written,
    // and the quoting is opened again.
    EXPECT_EQ(shellWord("it's"), "'it'\\''s'");
    EXPECT_EQ(shellWord("Шлюз"), "'Шлюз'");
}

} // namespace
} // namespace telvoro
