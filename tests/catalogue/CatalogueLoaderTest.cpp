#include "catalogue/CatalogueLoader.h"

#include "TempDirectory.h"
#include "catalogue/CatalogueText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro {
namespace {

class RecordingHost : public LoaderHost {
public:
    void showMissingFile(const std::string& message) override { events.push_back(message); }
    void requestEnd() override { events.emplace_back("end"); }
    std::vector<std::string> events;
};

std::string dump(const Catalogue& catalogue) {
    std::string text;
    for (const auto& record : catalogue.operators.inUse()) {
        text += toIniText(record);
    }
    for (const auto& record : catalogue.gateways.inUse()) {
        text += toIniText(record);
    }
    return text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Loaded {
    std::unique_ptr<Catalogue> catalogue = std::make_unique<Catalogue>();
    RecordingHost host;
};

Loaded loadFrom(const std::string& directory) {
    Loaded loaded;
    loadCatalogue(directory, *loaded.catalogue, loaded.host);
    return loaded;
}

class FixtureTest : public ::testing::TestWithParam<const char*> {};

// Each fixture directory holds the two catalogues and expected.ini, the tables they load to.
TEST_P(FixtureTest, LoadsToTheExpectedTables) {
    const std::string directory = std::string(TELVORO_FIXTURES) + "/" + GetParam() + "/";
    const Loaded loaded = loadFrom(directory);
    EXPECT_TRUE(loaded.host.events.empty());
    EXPECT_EQ(dump(*loaded.catalogue), readFile(directory + "expected.ini"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::Values("worked", "edge"));

TEST(CatalogueLoader, ReportsBothMissingFilesInOrderAndGoesOn) {
    testing::TempDirectory dir;
    const std::string prefix = dir.withSeparator();
    const Loaded loaded = loadFrom(prefix);
    EXPECT_EQ(loaded.host.events,
              (std::vector<std::string>{"ERROR! File: " + prefix + "opsoses.ini not found", "end",
                                        "ERROR! File: " + prefix + "gates.ini not found", "end"}));
    EXPECT_EQ(loaded.catalogue->operators.count, 0);
    EXPECT_EQ(loaded.catalogue->gateways.count, 0);
}

TEST(CatalogueLoader, ADirectoryOfTheNameCountsAsMissing) {
    testing::TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "opsoses.ini");
    dir.write("gates.ini", "[GateOne]\nhost=h\n");
    const Loaded loaded = loadFrom(dir.withSeparator());
    EXPECT_EQ(loaded.host.events,
              (std::vector<std::string>{
                  "ERROR! File: " + dir.withSeparator() + "opsoses.ini not found", "end"}));
    EXPECT_EQ(loaded.catalogue->operators.count, 0);
    ASSERT_EQ(loaded.catalogue->gateways.count, 1);
    EXPECT_EQ(loaded.catalogue->gateways.records[0].host, "h");
}

TEST(CatalogueLoader, EmptyFilesGiveEmptyTables) {
    testing::TempDirectory dir;
    dir.write("opsoses.ini", "");
    dir.write("gates.ini", "\r\n\r\n");
    const Loaded loaded = loadFrom(dir.withSeparator());
    EXPECT_TRUE(loaded.host.events.empty());
    EXPECT_EQ(loaded.catalogue->operators.count, 0);
    EXPECT_EQ(loaded.catalogue->gateways.count, 0);
}

TEST(CatalogueLoader, KeepsEverythingWithinTheTables) {
    testing::TempDirectory dir;
    std::string operators;
    std::string gates;
    for (int i = 1; i <= 201; ++i) {
        operators += "[op" + std::to_string(i) + "]\nprefixescount=150\nsupportedgatescount=25\n";
        for (int n = 1; n <= 150; ++n) {
            operators += "prefix_" + std::to_string(n) + "=" + std::to_string(n) + "\n";
        }
        for (int n = 1; n <= 25; ++n) {
            operators += "gate_" + std::to_string(n) + "=g" + std::to_string(n) + "\n";
        }
        gates += "[gate" + std::to_string(i) + "]\nport=" + std::to_string(i) + "\n";
    }
    dir.write("opsoses.ini", operators);
    dir.write("gates.ini", gates);
    const Loaded loaded = loadFrom(dir.withSeparator());
    const Catalogue& catalogue = *loaded.catalogue;

    ASSERT_EQ(catalogue.operators.count, 200);
    const Operator& last = catalogue.operators.records[199];
    EXPECT_EQ(last.name, "op200");
    EXPECT_EQ(last.prefixescount, 100);
    EXPECT_EQ(last.prefixes[99], "100");
    EXPECT_EQ(last.supportedgatescount, 20);
    EXPECT_EQ(last.gates[19], "g20");
    ASSERT_EQ(catalogue.gateways.count, 200);
    EXPECT_EQ(catalogue.gateways.records[199].name, "gate200");
    EXPECT_EQ(catalogue.gateways.records[199].port, 200);
}

TEST(CatalogueLoader, ProgramDirectoryEndsInItsSeparator) {
    const std::string directory = programDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(directory));
}

} // namespace
} // namespace telvoro
