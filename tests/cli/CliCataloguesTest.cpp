// Where telvoro-cli looks for the catalogues, and what it says when they are missing.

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

TEST(CliCatalogues, MissingFilesFailWithTheLoadersMessages) {
    const TempDirectory empty;
    for (const std::string& given : {empty.path().string(), empty.withSeparator()}) {
        const CliResult result = runCli(withCatalogues(given, {"show", "operators"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "ERROR! File: " + empty.withSeparator() +
                                  "opsoses.ini not found\nERROR! File: " + empty.withSeparator() +
                                  "gates.ini not found\n");
        EXPECT_EQ(result.out, "");
    }

    // a directory of that name does not count as the file
    const TempDirectory half;
    half.write("opsoses.ini", "");
    std::filesystem::create_directory(half.path() / "gates.ini");
    const CliResult result = runCli(withCatalogues(half.path().string(), {"check"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR! File: " + half.withSeparator() + "gates.ini not found\n");
}

// Sets an environment variable that the child processes inherit, for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(CliCatalogues, AreLookedForBesideTheExecutableThenInTheUsersAndTheSystemsConfiguration) {
    const TempDirectory configHome;
    const TempDirectory configDir;
    const ScopedVariable home("XDG_CONFIG_HOME", configHome.path().string());
    const ScopedVariable dirs("XDG_CONFIG_DIRS", configDir.path().string());

    // nowhere: the messages name the files beside the executable, which is not installed
    const std::string directory = std::filesystem::path(TELVORO_CLI).parent_path().string() + "/";
    const CliResult missing = runCli({"detect", "8901"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("ERROR! File: " + directory + "opsoses.ini not found\n"))
        << missing.err;

    std::filesystem::copy(kWorked, configDir.path() / "telvoro");
    const CliResult system = runCli({"detect", "8903"});
    EXPECT_EQ(system.out, "operator: OperatorB\ngate: GateTwo\nmatched: typed 8903\n");
    EXPECT_EQ(system.status, 0);

    // the user's directory comes first, and holding one file it is where both are read
    std::filesystem::create_directory(configHome.path() / "telvoro");
    std::filesystem::copy(kWorked + "/opsoses.ini", configHome.path() / "telvoro");
    const CliResult user = runCli({"show", "gates"});
    EXPECT_EQ(user.status, 1);
    EXPECT_EQ(user.err,
              "ERROR! File: " + configHome.withSeparator() + "telvoro/gates.ini not found\n");

    // --catalogues reads its directory alone
    const TempDirectory empty;
    const CliResult given = runCli({"--catalogues", empty.path().string(), "detect", "8903"});
    EXPECT_EQ(given.status, 1);
    EXPECT_TRUE(given.err.starts_with("ERROR! File: " + empty.withSeparator())) << given.err;
}

} // namespace
} // namespace telvoro::testing
