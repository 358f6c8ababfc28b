// telvoro-cli detect: the operator and its gates for a number.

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

// Runs detect on numbers against the worked catalogues and compares the operator and gate lines it
// prints.
TEST(CliDetect, PrintsTheOperatorAndTheGateListInOrder) {
    // A code may stand past the start of the number, as in 0089031234, but a space inside it
    // prevents a match. "8901 8903" names only OperatorB yet lists GateTwo twice, so gates add up
    // with repeats kept. No match is still a success, with an empty operator.
    const struct {
        const char* number;
        const char* out;
    } cases[] = {
        {"89011234567", "operator: OperatorA\ngate: GateOne\ngate: GateTwo\n"},
        {"0089031234", "operator: OperatorB\ngate: GateTwo\n"},
        {"8901 8903", "operator: OperatorB\ngate: GateOne\ngate: GateTwo\ngate: GateTwo\n"},
        {"8 901 123", "operator:\n"},
        {"", "operator:\n"},
        {"8904", "operator: Связь\ngate: Шлюз\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CliResult result = runCli(withCatalogues(kWorked, {"detect", c.number}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
} // namespace telvoro::testing
