// Where a gate's secret comes from, and the keys that judge an answer.

#include "dispatch/GateSecrets.h"

#include "ExpectThrowMessage.h"
#include "TempDirectory.h"
#include "dispatch/AnswerKeys.h"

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

class CatalogueSecretsTest : public ::testing::Test {
protected:
    CatalogueSecretsTest() { gate.name = "Api"; }

    std::string secretOf(const std::string& where) {
        gate.secret = where;
        CatalogueSecrets secrets(directory.withSeparator(), [this](const Gateway&) {
            ++keyringAsked;
            return keyring;
        });
        return secrets.secretOf(gate);
    }
    fs::path file(const std::string& name, const std::string& bytes, fs::perms permissions) {
        const fs::path path = directory.write(name, bytes);
        fs::permissions(path, permissions);
        return path;
    }

    testing::TempDirectory directory;
    Gateway gate;
    std::optional<std::string> keyring;
    int keyringAsked = 0;
    static constexpr fs::perms kOwn = fs::perms::owner_read | fs::perms::owner_write;
};

TEST_F(CatalogueSecretsTest, TakesTheFirstLineOfAFileOfTheUsersAlone) {
    file("lf", "first\nsecond\n", kOwn);
    file("crlf", "first\r\nsecond", kOwn);
    file("bare", "no line end", kOwn);
    EXPECT_EQ(secretOf("file:lf"), "first");
    EXPECT_EQ(secretOf("file:crlf"), "first");
    EXPECT_EQ(secretOf("file:" + (directory.path() / "bare").string()), "no line end");
    // an empty first line would go out as an empty password
    for (const char* empty : {"", "\n", "\r\nsecond\n"}) {
        SCOPED_TRACE(::testing::PrintToString(empty));
        file("empty", empty, kOwn);
        EXPECT_THROW_MSG((void)secretOf("file:empty"),
                         directory.withSeparator() + "empty holds no secret");
    }

    const std::string path = directory.withSeparator() + "open";
    file("open", "x\n", kOwn | fs::perms::others_read);
    EXPECT_THROW_MSG((void)secretOf("file:open"),
                     path + " may be read by others: chmod 600 " + path);
    file("open", "x\n", kOwn | fs::perms::group_read);
    EXPECT_THROW_MSG((void)secretOf("file:open"),
                     path + " may be read by others: chmod 600 " + path);
    EXPECT_THROW_MSG((void)secretOf("file:none"),
                     "Can't read " + directory.withSeparator() + "none: No such file or directory");
    EXPECT_THROW_MSG((void)secretOf("file:."),
                     "Can't read " + directory.withSeparator() + ".: not a regular file");
}

TEST_F(CatalogueSecretsTest, TakesTheEnvironmentAndTheKeyringAndSaysWhatIsMissing) {
    ::setenv("TELVORO_TEST_SECRET", "from the environment", 1);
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
    gate.name = "My gate";
    EXPECT_THROW_MSG((void)secretOf("keyring"), "No secret for gate My gate in the keyring: store "
                                                "one with telvoro-cli secret set 'My gate'");
    EXPECT_EQ(keyringAsked, 2);

    gate.name = "Api";
    EXPECT_THROW_MSG((void)secretOf(""), "Gate Api: {secret} and {basic} need a secret key: "
                                         "keyring, env:NAME or file:PATH");
    // a value of no form may be the secret typed in: the message names the key alone
    for (const char* typed : {"hunter2", "env:", "file:"}) {
        SCOPED_TRACE(typed);
        EXPECT_THROW_MSG((void)secretOf(typed),
                         "Gate Api: secret= holds none of keyring, env:NAME, file:PATH; a secret "
                         "itself never goes into the catalogue");
    }
}

// Every occurrence of every form, each byte of it and no other, however the forms overlap.
TEST(GateSecrets, MasksEveryOccurrenceOfEachFormOfTheSecret) {
    const std::vector<std::string> forms{"xy", "yz", "", "q\"w", "q\\\"w"};
    const struct {
        const char* name;
        std::string text;
        std::string masked;
    } cases[] = {
        {"none", "HTTP/1.1 400 Bad key", "HTTP/1.1 400 Bad key"},
        {"each occurrence", "xy, xy", "**, **"},
        {"at both ends", "xyaxy", "**a**"},
        // masking "xy" first must not hide the "yz" that it overlaps
        {"forms that overlap", "xyz", "***"},
        {"an escaped form", "{\"k\": \"q\\\"w\"}", "{\"k\": \"****\"}"},
        {"parts of a form", "x y q\"", "x y q\""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maskedSecrets(c.text, forms), c.masked);
    }
    EXPECT_EQ(maskedSecrets("anything", {}), "anything");
}

TEST(GateSecrets, QuotesANameForTheShellOnlyWhereItNeedsIt) {
    EXPECT_EQ(shellWord("Northwind-JSON_2"), "Northwind-JSON_2");
    EXPECT_EQ(shellWord("My gate"), "'My gate'");
    EXPECT_EQ(shellWord("it's"), "'it'\\''s'");
    EXPECT_EQ(shellWord("Шлюз"), "'Шлюз'");
}

TEST(AnswerKeys, ReadsStatusListsAndNothingElse) {
    EXPECT_EQ(parseStatusList("200-202,204"), (std::vector<StatusRange>{{200, 202}, {204, 204}}));
    EXPECT_EQ(parseStatusList(" 201 , 200 - 299 "),
              (std::vector<StatusRange>{{201, 201}, {200, 299}}));
    for (const char* bad : {"", " ", "2xx", "200-", "-200", "202-200", "99", "600", "200,,201",
                            "200,", "2000", "+200", "200;204"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseStatusList(bad), std::nullopt);
    }
}

TEST(AnswerKeys, ReadsJsonPointersAsRfc6901DefinesThem) {
    for (const char* good : {"", "/", "/messages/0/status", "/a~0b~1c", "/with space"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(jsonPointerError(good), std::nullopt);
    }
    EXPECT_EQ(jsonPointerError("status"), "must be empty or begin with /");
    EXPECT_EQ(jsonPointerError("/a~2"), "holds a ~ followed by neither 0 nor 1");
    EXPECT_EQ(jsonPointerError("/a~"), "holds a ~ followed by neither 0 nor 1");

    const auto rule = splitReplyJson("/messages/0/status=0=1");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->pointer, "/messages/0/status");
    EXPECT_EQ(rule->value, "0=1");
    EXPECT_FALSE(splitReplyJson("/status"));
}

} // namespace
} // namespace telvoro
