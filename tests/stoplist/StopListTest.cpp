/*
 * Checks the list of numbers that must get no message: how two writings of a number are matched,
 * how the file is read and changed, and where it lies. The file tests work in a temporary
 * directory, and the one for adding and removing builds a single file step by step, so its
 * expectations depend on the order of the calls.
 */
#include "stoplist/StopList.h"

#include "TempDirectory.h"
#include "numbers/NumberKey.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace telvoro {
namespace {

TEST(NumberKey, NumbersWrittenEitherWayAreOne) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"8 901 123-45-67", "+7 901 123-45-67", true},
        {"89011234567", "79011234567", true},
        {"(901) 123 45 67", "+79011234567", true},
        {"89011234567", "89011234568", false},
        {"89021", "89021", true},
        {"89021", "9021", false}, // short numbers keep every digit
        {"hello", "hello", true}, // no digit: the number as it stands
        {"hello", "HELLO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Called without a region, numberKey goes by the last ten digits: 89011234567 and
        // 79011234567 both give 9011234567.
        EXPECT_EQ(numberKey(c.a) == numberKey(c.b), c.same);
    }
}

// Binary mode keeps the line ends as they are in the file, so whole contents can be compared
// exactly.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StopList, ReadsNumbersSkippingCommentsAndBlanks) {
    testing::TempDirectory directory;
    directory.write("stoplist",
                    "\xEF\xBB\xBF# asked on 2 May\r\n 8 901 123-45-67 \r\n\n  #89020000000\n");
    const auto path = (directory.path() / "stoplist").string();
    const StopList list = StopList::read(path);
    EXPECT_TRUE(list.contains("+79011234567"));
    EXPECT_FALSE(list.contains("89020000000"));
    EXPECT_EQ(list.size(), 1U);
    EXPECT_EQ(stopListNumbers(path), std::vector<std::string>{"8 901 123-45-67"});
    // a missing file is an empty list; an unreadable one stops the send
    EXPECT_EQ(StopList::read((directory.path() / "none").string()).size(), 0U);
    // A directory exists but cannot be read as a file, which sets it apart from the missing one
    // above.
    EXPECT_THROW((void)StopList::read(directory.path().string()), std::runtime_error);
}

TEST(StopList, AddAndRemoveKeepTheOtherLines) {
    testing::TempDirectory directory;
    // The telvoro directory does not exist yet, so the first addition has to create it.
    const auto path = (directory.path() / "telvoro/stoplist").string();
    EXPECT_TRUE(addToStopList(path, "89011234567"));
    // False means that the number is already there, though written differently, and the file gains
    // no line.
    EXPECT_FALSE(addToStopList(path, "+7 901 123 45 67"));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    // a last line without its line end
    std::ofstream(path, std::ios::app) << "# kept\n89020000000";
    // The unfinished last line must get its line end first, or the two numbers would run together
    // into one.
    EXPECT_TRUE(addToStopList(path, "89030000000"));
    EXPECT_EQ(read(path), "89011234567\n# kept\n89020000000\n89030000000\n");
    // The result counts the lines removed, so a second call gives 0.
    EXPECT_EQ(removeFromStopList(path, "+79011234567"), 1U);
    EXPECT_EQ(removeFromStopList(path, "+79011234567"), 0U);
    EXPECT_EQ(read(path), "# kept\n89020000000\n89030000000\n");
}

TEST(StopList, ItsPlaceFollowsTheXdgRules) {
    const auto environment = [](std::optional<std::string> config,
                                std::optional<std::string> home) {
        // Captured by copy, because the returned function outlives this call's parameters.
        return [=](const char* name) -> std::optional<std::string> {
            return std::string(name) == "XDG_CONFIG_HOME" ? config : home;
        };
    };
    EXPECT_EQ(stopListPath(environment("/c", "/h")), "/c/telvoro/stoplist");
    // The XDG rules have a relative path ignored, so the place falls back to .config under the
    // home directory.
    EXPECT_EQ(stopListPath(environment("relative", "/h")), "/h/.config/telvoro/stoplist");
    EXPECT_EQ(stopListPath(environment(std::nullopt, "/h")), "/h/.config/telvoro/stoplist");
    EXPECT_EQ(stopListPath(environment("", "")), std::nullopt);
}

} // namespace
} // namespace telvoro
