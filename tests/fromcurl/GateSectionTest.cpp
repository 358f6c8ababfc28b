// The section that gateSection writes: its lines, values written so that the loader reads
// them back as they are, and what the catalogue would cut or cannot hold, refused.

#include "fromcurl/GateSection.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro::fromcurl {
namespace {

using Keys = std::vector<GateKey>;

TEST(GateSection, WritesTheKeysInTheSchemasOrderUnderTheComment) {
    const Keys keys{{"secret", "env:TOKEN"}, {"header_2", "X-B: 2"}, {"host", "h"},
                    {"headerscount", "2"},   {"header_1", "X-A: 1"}, {"port", "443"},
                    {"body", "to={number}"}};
    EXPECT_EQ(gateSection("Шлюз", keys),
              "; okstatus, replyjson and messageid are left for you to set from the gate's "
              "answer\n[Шлюз]\nhost=h\nport=443\nbody=to={number}\nheaderscount=2\n"
              "header_1=X-A: 1\nheader_2=X-B: 2\nsecret=env:TOKEN\n\n");
}

// The loader trims a value and takes off a pair of quotes around it: such a value goes in
// quotes of its own, which the loader takes off instead.
TEST(GateSection, AValueThatTheLoaderWouldChangeGoesInQuotes) {
    const struct {
        std::string value;
        std::string line;
    } cases[] = {
        {"X-S:   spaced  ", "header_1=\"X-S:   spaced  \""},
        {"\"quoted\"", "header_1=\"\"quoted\"\""},
        {"'single'", "header_1=\"'single'\""},
        {"\"half", "header_1=\"half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string section =
            gateSection("G", {{"headerscount", "1"}, {"header_1", c.value}});
        EXPECT_NE(section.find("\n" + c.line + "\n"), std::string::npos) << section;
    }
}

TEST(GateSection, RefusesWhatTheCatalogueWouldCutOrCannotHold) {
    const struct {
        std::string name;
        Keys keys;
        std::string error;
    } cases[] = {
        {"", {}, "the gate needs a name"},
        {std::string(26, 'g'),
         {},
         "the name gggggggggggggggggggggggggg is 26 bytes long; a gate's name holds 25"},
        {"名前",
         {},
         "the name 名前 holds a character that Windows-1251 lacks, in which the catalogue keeps "
         "it"},
        {" G", {}, "the name  G holds a control byte, or blanks at its ends"},
        {"G\t1", {}, "the name G\t1 holds a control byte, or blanks at its ends"},
        {"G",
         {{"host", std::string(31, 'h')}},
         "host= would be 31 bytes long, more than the 30 it holds: the catalogue would cut it"},
        {"G",
         {{"path", "/" + std::string(100, 'p')}},
         "path= would be 101 bytes long, more than the 100 it holds: the catalogue would cut "
         "it"},
        {"G",
         {{"headerscount", "1"}, {"header_1", "X: " + std::string(253, 'v')}},
         "header_1= would be 256 bytes long, more than the 255 it holds: the catalogue would "
         "cut it"},
        {"G",
         {{"body", std::string(1025, 'b')}},
         "body= would be 1025 bytes long, more than the 1024 it holds: the catalogue would cut "
         "it"},
        {"G",
         {{"body", "<a>\n</a>"}},
         "body= would hold a line break, which no value of the catalogue can"},
        {"G", {{"port", "99999"}}, "port= does not read back from the catalogue as written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_THROW_MSG((void)gateSection(c.name, c.keys), c.error);
    }
    // at the width, it fits
    EXPECT_NO_THROW((void)gateSection(std::string(25, 'g'), {{"body", std::string(1024, 'b')}}));
}

} // namespace
} // namespace telvoro::fromcurl
