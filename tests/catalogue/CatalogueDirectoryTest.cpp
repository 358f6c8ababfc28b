/*
 * Checks where the program looks for its catalogues, by handing the search a program directory, an
 * installed directory and a function that answers for environment variables in place of the
 * process's own. The tests go from the ordered list of candidates, through the choice among real
 * directories on disk, to a directory that is given outright and bypasses the search. Directories
 * are expected back with their trailing separator, since file names are appended to them as plain
 * text. The path built from a value inside a catalogue and the running program's own directory
 * come last.
 */
#include "catalogue/CatalogueDirectory.h"

#include "TempDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace telvoro {
namespace {

using Environment = std::map<std::string, std::string>;
using Path = std::vector<std::string>;

// The lambda owns the map, so the places stay usable after the caller's temporary is gone. A name
// absent from the map gives nullopt and one mapped to "" gives an empty string, which lets a case
// tell an unset variable from an empty one.
SearchPlaces places(std::string program, Environment variables,
                    std::string installed = "/usr/bin/") {
    return {std::move(program), std::move(installed),
            [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
                const auto found = variables.find(name);
                if (found == variables.end()) {
                    return std::nullopt;
                }
                return found->second;
            }};
}

TEST(CatalogueSearchPath, FollowsTheXdgBaseDirectoryRules) {
    const struct {
        const char* name;
        Environment environment;
        // Compared as a whole vector, so the order, which is the precedence of the search, counts
        // as much as the entries. In "rel::/a:./b" only "/a" is absolute: the list shrinks to
        // /a/telvoro/ and does not fall back to /etc/xdg.
        Path path;
    } cases[] = {
        {"defaults",
         {{"HOME", "/home/u"}},
         {"/opt/t/", "/home/u/.config/telvoro/", "/etc/xdg/telvoro/"}},
        {"both variables set",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/"}, {"XDG_CONFIG_DIRS", "/a:/b/"}},
         {"/opt/t/", "/cfg/telvoro/", "/a/telvoro/", "/b/telvoro/"}},
        {"empty variables take the defaults",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", ""}},
         {"/opt/t/", "/home/u/.config/telvoro/", "/etc/xdg/telvoro/"}},
        {"relative paths are ignored",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_CONFIG_DIRS", "rel::/a:./b"}},
         {"/opt/t/", "/home/u/.config/telvoro/", "/a/telvoro/"}},
        {"no home and no config home", {}, {"/opt/t/", "/etc/xdg/telvoro/"}},
        {"a relative home", {{"HOME", "home"}}, {"/opt/t/", "/etc/xdg/telvoro/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalogueSearchPath(places("/opt/t/", c.environment)), c.path);
    }
}

// Three places that the search walks: beside the program, the user's and a system one.
class CatalogueSearch : public ::testing::Test {
protected:
    // HOME is left out, so the two XDG variables alone lead to directories of the test. The entry
    // "relative" ahead of the system directory has to be skipped.
    [[nodiscard]] SearchPlaces here(const std::string& installed = "/usr/bin/") const {
        return places(program.withSeparator(),
                      {{"XDG_CONFIG_HOME", config.path().string()},
                       {"XDG_CONFIG_DIRS", "relative:" + system.path().string()}},
                      installed);
    }
    // These two only spell the names; a test that needs the directories on disk creates them
    // itself.
    [[nodiscard]] std::string user() const { return config.withSeparator() + "telvoro/"; }
    [[nodiscard]] std::string shared() const { return system.withSeparator() + "telvoro/"; }

    testing::TempDirectory program;
    testing::TempDirectory config;
    testing::TempDirectory system;
};

// Files are added from the last place to the first and none is removed, so each expectation also
// shows that the places further down the list lose.
TEST_F(CatalogueSearch, TheFirstDirectoryHoldingEitherFileIsWhereBothAreRead) {
    std::filesystem::create_directories(user());
    std::filesystem::create_directories(shared());
    std::ofstream(shared() + "opsoses.ini") << "[Operator]\n";
    EXPECT_EQ(findCatalogueDirectory(here()), shared());

    // gates.ini alone makes the user's directory the one, though it lacks opsoses.ini
    std::ofstream(user() + "gates.ini") << "[Gate]\n";
    EXPECT_EQ(findCatalogueDirectory(here()), user());

    // as a Windows installation may name it, which the loader reads as well
    program.write("OPSOSES.INI", "");
    EXPECT_EQ(findCatalogueDirectory(here()), program.withSeparator());
}

TEST_F(CatalogueSearch, ADirectoryOfACataloguesNameHoldsNoCatalogue) {
    // The first two places hold only directories with a catalogue's name, so the search has to go
    // on to the third.
    std::filesystem::create_directories(program.path() / "gates.ini");
    std::filesystem::create_directories(user() + "opsoses.ini");
    std::filesystem::create_directories(shared());
    std::ofstream(shared() + "gates.ini") << "[Gate]\n";
    EXPECT_EQ(findCatalogueDirectory(here()), shared());
}

TEST_F(CatalogueSearch, WithNoCatalogueAnywhereTheMessagesNameWhereTheUserWouldPutThem) {
    // a copy run from a directory of its own: beside the executable
    EXPECT_EQ(findCatalogueDirectory(here()), program.withSeparator());
    // an installed program: the user's configuration, also when named with another spelling
    EXPECT_EQ(findCatalogueDirectory(here(program.withSeparator())), user());
    // The added "/./" names the same directory in different text: comparing the two strings would
    // take the program for a copy run from its own directory.
    EXPECT_EQ(findCatalogueDirectory(here(program.path().string() + "/./")), user());
    // without a home of any kind there is no user's directory to name
    EXPECT_EQ(findCatalogueDirectory(places("/usr/bin/", {})), "/usr/bin/");
}

TEST(CatalogueDirectory, AGivenDirectoryIsTheOnlyOneRead) {
    const testing::TempDirectory beside;
    beside.write("opsoses.ini", "");
    const SearchPlaces found = places(beside.withSeparator(), {});
    EXPECT_EQ(catalogueDirectory(std::nullopt, found), beside.withSeparator());
    // Nothing is looked up on disk for a given directory: /nowhere is answered although the search
    // would have found opsoses.ini beside the program. A separator is added only where one lacks,
    // and not to "", which would turn it into the root.
    EXPECT_EQ(catalogueDirectory("/nowhere", found), "/nowhere/");
    EXPECT_EQ(catalogueDirectory("rel/", found), "rel/");
    EXPECT_EQ(catalogueDirectory("", found), ""); // the working directory
}

} // namespace
// A gate's cafile as the socket opens it and check reads it: one path for both.
TEST(CatalogueValuePath, IsTheValueInUtf8ReadInTheCatalogueDirectoryWhenRelative) {
    // An empty value stays empty instead of becoming the directory itself, and an absolute one is
    // left alone. In the last case the four bytes F8 EB FE E7 are Windows-1251 and come back as
    // шлюз in UTF-8.
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"", ""},
        {"ca.pem", "/cfg/telvoro/ca.pem"},
        {"certs/ca.pem", "/cfg/telvoro/certs/ca.pem"},
        {"/etc/ssl/ca.pem", "/etc/ssl/ca.pem"},
        {"\xF8\xEB\xFE\xE7.pem", "/cfg/telvoro/шлюз.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(catalogueValuePath("/cfg/telvoro/", c.value), c.path);
    }
}

TEST(CatalogueDirectory, ProgramDirectoryEndsInItsSeparator) {
    const std::string directory = programDirectory();
    // Stops here on an empty string, for which back() below would be undefined.
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(directory));
}

} // namespace telvoro
