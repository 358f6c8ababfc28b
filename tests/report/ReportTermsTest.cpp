/*
 * Checks how a gate's settings become the terms its reports are judged by, and what a report token
 * looks like. Settings that cannot be used raise an exception naming the gate, the setting and its
 * value.
 */
#include "report/ReportTerms.h"

#include "ExpectThrowMessage.h"
#include "report/ReportToken.h"

#include <gtest/gtest.h>
#include <set>

namespace telvoro {
namespace {

TEST(ReportTerms, TakesTheListsApartAndReadsThePointers) {
    Gateway gate;
    gate.name = "G";
    // Split at commas, trimmed, and with empty pieces dropped, this leaves DELIVRD and 1.
    gate.statusdelivered = " DELIVRD ,, 1,";
    gate.statusfailed = "failed";
    gate.statusjson = "/state";
    gate.reportfield = "type";
    // Zero does not pass through: the seeking time comes out as one second.
    gate.statusfor = 0;
    const ReportTerms terms = reportTerms(gate);
    EXPECT_EQ(terms.delivered, (std::vector<std::string>{"DELIVRD", "1"}));
    EXPECT_EQ(terms.failed, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(terms.statePointer, "/state");
    EXPECT_EQ(terms.field, "type");
    EXPECT_EQ(terms.seekFor, std::chrono::seconds(1));
}

TEST(ReportTerms, RefuseAPointerThatDoesNotParse) {
    Gateway gate;
    gate.name = "G";
    gate.statusjson = "state";
    EXPECT_THROW_MSG(
        (void)reportTerms(gate),
        "Gate G: statusjson=state is no JSON pointer: it must be empty or begin with /");
    // The bad pointer is cleared first, so that the next error can only be about reportfield.
    gate.statusjson = "";
    gate.reportfield = "/a~2";
    EXPECT_THROW_MSG((void)reportTerms(gate), "Gate G: reportfield=/a~2 is no JSON pointer: it "
                                              "holds a ~ followed by neither 0 nor 1");
    // Without a leading / this is a form field's name, so other rules apply than for a pointer.
    gate.reportfield = "a&b";
    EXPECT_THROW_MSG((void)reportTerms(gate),
                     "Gate G: reportfield=a&b holds & or =, which no form field's name does");
}

TEST(ReportToken, IsUrlSafeUnguessableAndHashedAsSha256) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const ReportToken token = newReportToken();
        EXPECT_TRUE(isReportToken(token.token)) << token.token;
        EXPECT_EQ(token.hash, tokenHash(token.token));
        // insert reports false for a token already seen, so a repeat among the 64 fails here.
        EXPECT_TRUE(seen.insert(token.token).second);
    }
    // FIPS 180-2's example
    EXPECT_EQ(tokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (const char* notOne : {"", "AAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAAA",
                               "AAAAAAAAAAAAAAAAAAAAA+", "AAAAAAAAAAAAAAAAAAAAA="}) {
        EXPECT_FALSE(isReportToken(notOne)) << notOne;
    }
}

} // namespace
} // namespace telvoro
