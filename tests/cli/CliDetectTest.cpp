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

// Runs telvoro-cli detect and compares its whole output: the operator, its gates in catalogue
// order with repeats kept, and the form of the number that matched. The first test uses the worked
// catalogues, the second writes two operators whose gates differ in having a region. A number is
// tried as typed, then in its national or international form.
TEST(CliDetect, PrintsTheOperatorAndTheGateListInOrder) {
    // No match is not a failure: the run exits with 0 and prints both labels with nothing after
    // them.
    const struct {
        const char* number;
        const char* out;
    } cases[] = {
        {"89011234567",
         "operator: OperatorA\ngate: GateOne\ngate: GateTwo\nmatched: typed 89011234567\n"},
        {"0089031234", "operator: OperatorB\ngate: GateTwo\nmatched: typed 0089031234\n"},
        {"8901 8903", "operator: OperatorB\ngate: GateOne\ngate: GateTwo\ngate: GateTwo\n"
                      "matched: typed 8901 8903\n"},
        {"8 901 123", "operator:\nmatched:\n"},
        {"", "operator:\nmatched:\n"},
        {"8904", "operator: Связь\ngate: Шлюз\nmatched: typed 8904\n"},
        // a number written otherwise finds its operator through its national digits, read
        // without a region since it starts with +
        {"+7 (901) 123-45-67",
         "operator: OperatorA\ngate: GateOne\ngate: GateTwo\nmatched: national 89011234567\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CliResult result = runCli(withCatalogues(kWorked, {"detect", c.number}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// A number written otherwise is read in the region of its operator's gate, or in --region's.
TEST(CliDetect, ReadsANumberInItsOperatorsRegionOrTheOneGiven) {
    const TempDirectory directory;
    // Home's prefix fits the national form of a number, and Abroad's fits the international digits
    // after the +: +77011234567 begins with 7701.
    directory.write("opsoses.ini", "[Home]\nprefixescount=1\nprefix_1=8901\ngate_1=Ru\n"
                                   "[Abroad]\nprefixescount=1\nprefix_1=7701\ngate_1=Bare\n");
    directory.write("gates.ini", "[Ru]\nhost=h\nregion=RU\n[Bare]\nhost=h\n");
    // 8 (701) finds nothing by itself, because Abroad's gate sets no region to read it in.
    // --region, taken in small letters too, or a leading + supplies what is lacking, and both lead
    // to the same match.
    const struct {
        Args args;
        const char* out;
    } cases[] = {
        {{"detect", "8 (901) 123-45-67"},
         "operator: Home\ngate: Ru\nmatched: national 89011234567\n"},
        {{"detect", "8 (701) 123 45 67"}, "operator:\nmatched:\n"},
        {{"detect", "--region", "kz", "8 (701) 123 45 67"},
         "operator: Abroad\ngate: Bare\nmatched: e164 +77011234567\n"},
        {{"detect", "+7 701 123 45 67"},
         "operator: Abroad\ngate: Bare\nmatched: e164 +77011234567\n"},
    };
    for (const auto& c : cases) {
        // The number is the last argument in each case, after --region where that is given.
        SCOPED_TRACE(c.args.back());
        const CliResult result = runCli(withCatalogues(directory.path(), c.args));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
} // namespace telvoro::testing
