/*
 * Checks how the settings that judge an answer are parsed; text that does not parse comes back as
 * nullopt, or for a pointer as the words of an error.
 */
#include "answer/AnswerKeys.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace telvoro {
namespace {

TEST(AnswerKeys, ReadsStatusListsAndNothingElse) {
    EXPECT_EQ(parseStatusList("200-202,204"), (std::vector<StatusRange>{{200, 202}, {204, 204}}));
    EXPECT_EQ(parseStatusList(" 201 , 200 - 299 "),
              (std::vector<StatusRange>{{201, 201}, {200, 299}}));
    // Refused are codes out of range on either side (99, 600), a range that runs down (202-200),
    // an empty element (200,,201) and a sign (+200).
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

    // The first "=" ends the pointer, so the rest, "0=1", is the value.
    const auto rule = splitReplyJson("/messages/0/status=0=1");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->pointer, "/messages/0/status");
    EXPECT_EQ(rule->value, "0=1");
    EXPECT_FALSE(splitReplyJson("/status"));
}

} // namespace
} // namespace telvoro
