// check's rules for a gate's values, in-process on gates made here: how the rules of one key
// and the rules that tie keys together meet, which header lines are read, and what counts as
// a password in the clear. The words of each finding in a whole catalogue, and the order of
// the lines, are CliCheck's, which runs the program.

#include "cli/GateValueRules.h"

#include "GateFixture.h"
#include "catalogue/CatalogueRecords.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace telvoro::cli {
namespace {

using Reports = std::vector<std::pair<std::string, std::string>>;

// A form gate on loopback that keeps every rule.
Gateway cleanGate() {
    return testing::loadedGate(testing::loopbackGateSection(
        "G", 80,
        {"path=/send", "textfield=text", "contenttype=application/x-www-form-urlencoded"}));
}

Reports reportsOf(const Gateway& gate) {
    Reports reports;
    checkGateValues(gate, "/nowhere/", [&](std::string_view key, std::string text) {
        reports.emplace_back(key, std::move(text));
    });
    return reports;
}

TEST(GateValueRules, ReportEachRuleAValueBreaksAndTheRulesThatTieKeys) {
    const std::string wrongRequestLine = ", which no server takes";
    const struct {
        const char* what;
        std::function<void(Gateway&)> change;
        Reports expected;
    } cases[] = {
        {"a clean gate", [](Gateway&) {}, {}},
        // the rules of one key, in the order of its rules
        {"a method with a space and small letters",
         [](Gateway& g) { g.method = "po st"; },
         {{"method",
           "holds a space: the request line reads \"po st /send HTTP/1.0\"" + wrongRequestLine},
          {"method", "\"po st\" is not in capitals: servers take a method as written, and "
                     "refuse it in small letters"}}},
        {"an empty host",
         [](Gateway& g) { g.host = ""; },
         {{"host", "empty: every send through this gate fails with \"No address specified\""}}},
        {"an empty method",
         [](Gateway& g) { g.method = ""; },
         {{"method", "empty: the request line reads \" /send HTTP/1.0\", which no server takes"}}},
        // as it is: the line that holds the finding escapes it
        {"a control byte in the host",
         [](Gateway& g) { g.host = "gate\x01host"; },
         {{"host", "holds the control byte \x01, which breaks the request it goes into"}}},
        // letter case and the names of a code page count as the send counts them
        {"json in capitals with UTF-8 spelt otherwise",
         [](Gateway& g) {
             g.bodyformat = "JSON";
             g.encoding = "utf-8";
             g.body = "{\"to\": \"{number}\"}";
         },
         {}},
        {"xml without a body",
         [](Gateway& g) { g.bodyformat = "Xml"; },
         {{"bodyformat",
           "\"Xml\" without a body: the form goes out, and nothing is escaped as Xml"}}},
        {"a body with a GET in small letters",
         [](Gateway& g) {
             g.method = "get";
             g.body = "x";
         },
         {{"method", "\"get\" is not in capitals: servers take a method as written, and refuse "
                     "it in small letters"},
          {"body", "set with method=GET: every send through this gate fails with \"Gate G: body "
                   "with method=GET: a GET sends no body\""}}},
        // a placeholder that its place does not know is strange there, and needs nothing
        {"{basic} in the body, without a user",
         [](Gateway& g) { g.body = "key={basic}"; },
         {{"body", "holds {basic}, which is no placeholder here: it goes out as it stands"}}},
        {"{user} in the path, without a user",
         [](Gateway& g) { g.path = "/send?u={user}"; },
         {{"path", "uses {user}, but user is empty"}}},
        {"{secret} in a header line, without a secret",
         [](Gateway& g) {
             g.headerscount = 1;
             g.headers[0] = "X-Key: {secret}";
         },
         {{"header_1", "uses {secret}, but secret is empty"}}},
        {"a price of its form", [](Gateway& g) { g.price = "0.0125 USD"; }, {}},
        {"a price without a currency",
         [](Gateway& g) { g.price = "2.50"; },
         {{"price", "\"2.50\" is no price of one SMS part, a decimal of at most 4 places and a "
                    "currency, as \"2.50 RUB\": the plan of a run counts no cost through this "
                    "gate"}}},
        // how numbers are read and written, as the send reads them: a region in any letter
        // case, a format in any letter case
        {"a region and a format that are known",
         [](Gateway& g) {
             g.region = "ru";
             g.numberformat = "E164";
             g.numbercheck.state = Switch::State::on;
         },
         {}},
        {"a region that is none, a format that is none, a switch that is neither",
         [](Gateway& g) {
             g.region = "RUS";
             g.numberformat = "e.164";
             g.numbercheck.state = Switch::State::invalid;
             g.numbercheck.text = "sure";
         },
         {{"region", "\"RUS\" is no region that numbers are read in, such as RU: only a number "
                     "written with + can be read"},
          {"numberformat", "\"e.164\" is none of asis, e164, international, national: every "
                           "send through this gate fails with \"Gate G: numberformat=e.164 is "
                           "none of asis, e164, international, national\""},
          {"numbercheck", "\"sure\" is none of 0, 1, false, true, no, yes, off, on: every send "
                          "through this gate fails with \"Gate G: numbercheck=sure is neither 0 "
                          "nor 1\""}}},
        // the report keys: the status path knows {id} and not {text}; the callback's suffix
        // {number} alone
        {"a polling gate that keeps every rule",
         [](Gateway& g) {
             g.messageid = "/id";
             g.statuspath = "/status?id={id}&to={number}";
             g.statusmethod = "GET";
             g.statusjson = "/state";
             g.reportsuffix = "?type=%d&n={number}";
             g.reportfield = "/report/state";
             g.path = "/send?dlr-url={reporturl}";
         },
         {}},
        {"a status path with {text}, a space and no messageid",
         [](Gateway& g) {
             g.statuspath = "/status {text}";
             g.statusmethod = "GET";
         },
         {{"statuspath", "holds {text}, which is no placeholder here: it goes out as it stands"},
          {"statuspath", "holds a space: the status request line reads \"GET /status {text} "
                         "HTTP/1.0\"" +
                             wrongRequestLine},
          {"statuspath", "set without messageid: no answer gives the id that the status "
                         "request names, so the gate is never polled"}}},
        {"an empty status method in small letters matters only with a status path",
         [](Gateway& g) {
             g.messageid = "/id";
             g.statuspath = "/s/{id}";
             g.statusmethod = "";
         },
         {{"statusmethod",
           "empty: the status request line reads \" /s/17 HTTP/1.0\"" + wrongRequestLine}}},
        {"pointers that do not parse, a field with a separator, {id} in the suffix",
         [](Gateway& g) {
             g.statusjson = "state";
             g.reportfield = "a=b";
             g.reportsuffix = "?id={id}";
         },
         {{"statusjson", "\"state\" is no JSON pointer: it must be empty or begin with /: no "
                         "report through this gate is read"},
          {"reportsuffix", "holds {id}, which is no placeholder here: it goes out as it stands"},
          {"reportfield", "holds \"=\", which the form takes for a separator: the gate never "
                          "gets a field of this name"}}},
        {"a state that both lists hold, in another letter case",
         [](Gateway& g) {
             g.statusdelivered = "DELIVRD, 1";
             g.statusfailed = "failed,delivrd";
         },
         {{"statusfailed",
           "holds \"delivrd\", which statusdelivered holds too: it counts as delivered"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gateway gate = cleanGate();
        c.change(gate);
        EXPECT_EQ(reportsOf(gate), c.expected);
    }
}

// The lines that the count covers, within the table's ten, and no other: a record made
// elsewhere than by the loader may hold any count.
TEST(GateValueRules, ReadTheHeaderLinesThatTheCountCovers) {
    Gateway gate = cleanGate();
    for (auto& header : gate.headers) {
        header = "X-Key: value";
    }
    gate.headers[2] = "not a header";
    const struct {
        std::int32_t count;
        bool reported;
    } cases[] = {{-1, false}, {0, false}, {2, false}, {3, true}, {99, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        gate.headerscount = c.count;
        const Reports expected = {
            {"header_3", "is not Name: value without control bytes: every send through this "
                         "gate fails with \"Gate G: header_3 is not a header line\""}};
        EXPECT_EQ(reportsOf(gate), c.reported ? expected : Reports{});
    }
}

TEST(GateValueRules, APasswordInTheClearIsAValueThatIsNoPlaceholder) {
    const struct {
        const char* value;
        bool credential;
    } cases[] = {
        {"/s?user=demo&password=demo", true},
        {"/s?PassWord=demo", true},
        {"/s?oldpassword=x", true},
        {"/s?password={secret}", false},
        {"/s?password={secret}{user}&next=1", false},
        // a placeholder and more is a password, whatever the placeholder
        {"/s?password={secret}x", true},
        {"/s?password=&token=", false},
        {"/s?password=", false},
        // the first mark holds a placeholder, the second a password
        {"/s?password={secret}&token=abc", true},
        {"{\"api_key=\": \"x\"}", false},
        {"psw=x;", true},
        {"Authorization: Bearer abc", true},
        {"authorization: Basic {basic}", false},
        {"Authorization: Bearer {secret}", false},
        {"X-Authorization: abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(holdsCredential(c.value), c.credential);
    }
}

} // namespace
} // namespace telvoro::cli
