/*
 * Loads catalogues from temporary directories and fixtures, and compares the filled tables, the
 * messages to the front end and the findings given to the observer. loadFrom ties a fresh
 * Catalogue to a RecordingHost, which hands out its RecordingObserver only when listening is set,
 * and returns both in one Loaded. dump turns the records in use into text, so that whole tables
 * compare as strings. Expected events and findings are mostly compared as complete lists, which
 * makes their order part of what is tested.
 */
#include "catalogue/CatalogueLoader.h"

#include "IconvReference.h"
#include "TempDirectory.h"
#include "catalogue/CatalogueFiles.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniWriter.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace telvoro {
namespace {

// Keeps what the loader reported, each finding as "[SECTION] KEY: FACT" with the fact's
// figures, and each record as "record N: keys from P" (P the section's place, "-" for none),
// with " first" when it was the first to read it.
class RecordingObserver : public LoaderObserver {
public:
    // std::visit picks the overload of Facts for the kind of fact the finding holds. Section and
    // key are copied into the line, so it stays valid after the finding is gone. A finding with
    // neither of them begins with "[] : ".
    void found(const Finding& finding) override {
        std::string line = "[" + std::string(finding.section) + "] " + std::string(finding.key) +
                           ": " + std::visit(Facts{}, finding.kind);
        lines.push_back(std::move(line));
    }
    // A section [op] after [Op] gives "record 1: keys from 0" without " first": it is a record of
    // its own, but its keys are those of section 0, which record 0 has read already.
    void read(const RecordSource& record) override {
        lines.push_back("record " + std::to_string(record.record) + ": keys from " +
                        (record.keysPosition ? std::to_string(*record.keysPosition) : "-") +
                        (record.firstRead ? " first" : ""));
    }
    std::vector<std::string> lines;

private:
    // One overload for each kind of fact that the tests spell out; the template below takes the
    // rest. A plain overload wins over the template when both match equally well, so a kind gets
    // its own text as soon as it has an overload.
    struct Facts {
        std::string operator()(const finding::ValueCut& cut) const {
            return "cut " + std::to_string(cut.length) + " to " + std::to_string(cut.width);
        }
        std::string operator()(const finding::NameTaken& taken) const {
            return "taken by " + std::to_string(taken.first);
        }
        std::string operator()(const finding::BeyondCount& beyond) const {
            // The suffix " default" tells a count that the section left out from one that it
            // states.
            return "beyond " + std::to_string(beyond.count) + (beyond.countGiven ? "" : " default");
        }
        std::string operator()(const finding::NameInOtherCase& other) const {
            return "asked " + std::string(other.asked);
        }
        std::string operator()(const finding::NumberedMissing& missing) const {
            return "missing " + std::to_string(missing.entry) + " of " +
                   std::to_string(missing.count) + (missing.countGiven ? "" : " default");
        }
        std::string operator()(const finding::UnknownKey&) const { return "unknown"; }
        // Without this catch-all the visit would not compile for a kind that has no overload
        // above. Such a finding still leaves a line, so it breaks a comparison of the complete
        // list instead of passing unnoticed.
        template <typename Fact>
        std::string operator()(const Fact&) const {
            return "another fact";
        }
    };
};

// Messages and requests to end go into one list, so a test sees which request followed which
// message. requestEnd only notes the call and returns, which lets the loader carry on with the
// next file.
class RecordingHost : public LoaderFrontEnd {
public:
    void showMissingFile(const std::string& message) override { events.push_back(message); }
    void showUnreadableFile(const std::string& message) override {
        events.push_back("unreadable: " + message);
    }
    void requestEnd() override { events.emplace_back("end"); }
    // A null pointer stands for nobody listening. The observer is a member, so the pointer is good
    // only as long as this host stays where it is.
    LoaderObserver* observer() override { return listening ? &heard : nullptr; }
    std::vector<std::string> events;
    bool listening = false;
    RecordingObserver heard;
};

// Only records in use are written. Whatever lies in the slots beyond the count does not show here
// and has to be checked directly.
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

// Binary mode keeps line ends and bytes above 7F as they are in the file. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The catalogue is held by pointer, so moving a Loaded hands over the pointer and leaves the
// tables where they are.
struct Loaded {
    std::unique_ptr<Catalogue> catalogue = std::make_unique<Catalogue>();
    RecordingHost host;
};

Loaded loadFrom(const std::string& directory, bool listening = false) {
    Loaded loaded;
    // Has to be set before the load, as observer() answers by it.
    loaded.host.listening = listening;
    loadCatalogue(directory, *loaded.catalogue, loaded.host);
    return loaded;
}

// `windows1251` as a text editor saves it as "Unicode": UTF-16LE after the mark FF FE.
std::string asUtf16Le(std::string_view windows1251) {
    std::string out = "\xFF\xFE";
    for (const char c : windows1251) {
        // The cast to unsigned char comes first because plain char may be signed, and a byte such
        // as F8 would then turn into a huge code point.
        const char32_t codePoint = testing::windows1251CodePoint(static_cast<unsigned char>(c));
        // Low byte first: F8 is ш, U+0448, and goes out as 48 04. The characters of Windows-1251
        // lie below U+10000, so two bytes hold each of them and no surrogates are needed.
        out.push_back(static_cast<char>(codePoint & 0xFF));
        out.push_back(static_cast<char>(codePoint >> 8));
    }
    return out;
}

class FixtureTest : public ::testing::TestWithParam<const char*> {};

// Each fixture directory holds the two catalogues and expected.ini, the tables they load to,
// whether anyone listens to the loader or not, and whether the files are saved as
// Windows-1251 or as UTF-16LE.
TEST_P(FixtureTest, LoadsToTheExpectedTables) {
    const std::string directory = std::string(TELVORO_FIXTURES) + "/" + GetParam() + "/";
    const std::string expected = readFile(directory + "expected.ini");
    // The tables must not depend on whether findings are collected, so the same directory is
    // loaded both ways against one expected text.
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "observed" : "unobserved");
        const Loaded loaded = loadFrom(directory, listening);
        // A missing or unreadable fixture would show here as a message, apart from any difference
        // in the tables.
        EXPECT_TRUE(loaded.host.events.empty());
        EXPECT_EQ(dump(*loaded.catalogue), expected);
    }

    testing::TempDirectory unicode;
    // The same texts saved in the other encoding have to load to the same expected.ini, which
    // itself is not converted.
    for (const auto file : {kOperatorCatalogueFile, kGatewayCatalogueFile}) {
        unicode.write(file, asUtf16Le(readFile(directory + std::string(file))));
    }
    EXPECT_EQ(dump(*loadFrom(unicode.withSeparator()).catalogue), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::Values("worked", "edge"));

TEST(CatalogueLoader, ReportsBothMissingFilesInOrderAndGoesOn) {
    testing::TempDirectory dir;
    const std::string prefix = dir.withSeparator();
    const Loaded loaded = loadFrom(prefix);
    // Each message is followed by its own "end", and the request to end after the first file does
    // not keep the loader from looking for the second.
    EXPECT_EQ(loaded.host.events,
              (std::vector<std::string>{"ERROR! File: " + prefix + "opsoses.ini not found", "end",
                                        "ERROR! File: " + prefix + "gates.ini not found", "end"}));
    EXPECT_EQ(loaded.catalogue->operators.count, 0);
    EXPECT_EQ(loaded.catalogue->gateways.count, 0);
}

TEST(CatalogueLoader, ADirectoryOfTheNameCountsAsMissing) {
    testing::TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "opsoses.ini");
    // A proper second file shows that the two tables are filled independently: the operators stay
    // empty, yet the gateway is loaded.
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
    // Blank lines alone make no section. A file that is there but holds none is no error, so no
    // event is expected.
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
    // Everything exceeds its room: 201 sections for tables of 200, 150 prefixes for an array of
    // 100 and 25 gates for one of 20. The values equal their numbers, so an entry stored in the
    // wrong slot would be noticed.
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

    // The 201st section is dropped, which leaves op200 in the last slot, index 199.
    ASSERT_EQ(catalogue.operators.count, 200);
    const Operator& last = catalogue.operators.records[199];
    EXPECT_EQ(last.name, "op200");
    // The stored count is cut from 150 to 100 along with the entries. Left at 150, it would lead a
    // loop over the prefixes past the end of their array.
    EXPECT_EQ(last.prefixescount, 100);
    EXPECT_EQ(last.prefixes[99], "100");
    EXPECT_EQ(last.supportedgatescount, 20);
    EXPECT_EQ(last.gates[19], "g20");
    ASSERT_EQ(catalogue.gateways.count, 200);
    EXPECT_EQ(catalogue.gateways.records[199].name, "gate200");
    EXPECT_EQ(catalogue.gateways.records[199].port, 200);
}

TEST(CatalogueLoader, ReportsWhatItDoesSilentlyWithTheFiguresOfTheFile) {
    testing::TempDirectory dir;
    // The value is longer than the 2,047 characters that the reader hands out, and far longer than
    // the 10 that the field keeps. The finding must still give the length in the file, 5000001.
    dir.write("opsoses.ini", "[Op]\nprefixescount=1\nprefix_1=" + std::string(5000001, '8') +
                                 "\nprefix_2=8902\nPREFIX_3=8903\nprefix_x=1\n[op]\n[Other]\n");
    dir.write("gates.ini", "");
    const Loaded loaded = loadFrom(dir.withSeparator(), true);
    EXPECT_TRUE(loaded.host.events.empty());
    // The findings of a section come before its record line. [op] repeats the name of section 0 in
    // another case: it is reported as taken and the findings of [Op] are not repeated. [Other]
    // states no counts, so a default of 1 applies to prefixes and gates and both first entries are
    // missing. PREFIX_3 keeps the spelling of the file.
    EXPECT_EQ(loaded.host.heard.lines, (std::vector<std::string>{
                                           "[Op] prefix_1: cut 5000001 to 10",
                                           "[Op] gate_1: missing 1 of 1 default",
                                           "[Op] prefix_2: beyond 1",
                                           "[Op] PREFIX_3: beyond 1",
                                           "[Op] prefix_x: unknown",
                                           "record 0: keys from 0 first",
                                           "[op] : taken by 0",
                                           "record 1: keys from 0",
                                           "[Other] prefix_1: missing 1 of 1 default",
                                           "[Other] gate_1: missing 1 of 1 default",
                                           "record 2: keys from 2 first",
                                       }));
}

// Catalogues as a Windows installation may name them.
TEST(CatalogueLoader, FindsAFileWhoseNameDiffersInLetterCaseOnly) {
    // The exact name wins even with other spellings beside it. Otherwise the smallest in byte
    // order does: capitals come before small letters, so OPSOSES.INI precedes Opsoses.Ini, which
    // precedes opsoses.INI. Directories are passed over even under the exact name. The cases need
    // a file system that tells letter cases apart.
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> directories;
        std::optional<std::string> found;
    } cases[] = {
        {"exact name", {"opsoses.ini", "OPSOSES.INI"}, {}, "opsoses.ini"},
        {"other case", {"Opsoses.ini"}, {}, "Opsoses.ini"},
        {"first in byte order", {"opsoses.INI", "OPSOSES.INI", "Opsoses.Ini"}, {}, "OPSOSES.INI"},
        {"a directory does not count",
         {"OpSoSeS.ini"},
         {"opsoses.ini", "OPSOSES.INI"},
         "OpSoSeS.ini"},
        {"other names do not count", {"opsoses.ini~", "xopsoses.ini"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDirectory dir;
        for (const auto& file : c.files) {
            dir.write(file, "[" + file + "]\n");
        }
        for (const auto& directory : c.directories) {
            std::filesystem::create_directory(dir.path() / directory);
        }
        EXPECT_EQ(catalogueFileName(dir.withSeparator(), "opsoses.ini"), c.found);
    }

    testing::TempDirectory dir;
    dir.write("OPSOSES.INI", "[Op]\n");
    dir.write("Gates.Ini", "[G]\n");
    const Loaded loaded = loadFrom(dir.withSeparator(), true);
    EXPECT_TRUE(loaded.host.events.empty());
    // The other spelling is not only found but loaded, for both files.
    EXPECT_EQ(loaded.catalogue->operators.records[0].name, "Op");
    EXPECT_EQ(loaded.catalogue->gateways.records[0].name, "G");
    const auto& heard = loaded.host.heard.lines;
    // The finding belongs to the file and not to a section or key, hence the empty places in
    // front. Counting, rather than finding, shows that it comes once per file.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "[] : asked opsoses.ini"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "[] : asked gates.ini"), 1);
}

// A file that is there but cannot be read is no empty file: the user hears of it and the
// program ends, as for a missing one. Run as a user that cannot read it: as root, a child
// process that has become nobody.
TEST(CatalogueLoader, AnUnreadableFileHasItsOwnMessageAndEndsTheProgram) {
    testing::TempDirectory dir;
    // Others get the right to pass through the directory. Without it a child that has become
    // nobody could not reach the files at all, and would fail for another reason than the one
    // tested.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    dir.write("opsoses.ini", "[Op]\n");
    const auto gates = dir.write("gates.ini", "[G]\n");
    std::filesystem::permissions(gates, std::filesystem::perms::none);
    // Only gates.ini appears, with the system's reason after it. opsoses.ini loads as usual, which
    // the count of 1 below confirms.
    const std::vector<std::string> expected{
        "unreadable: ERROR! File: " + gates.string() + " cannot be read: Permission denied", "end"};
    // Answers with a bool instead of using EXPECT, because a failure noted inside a forked child
    // would be lost to the parent. Only an exit status crosses over.
    const auto load = [&] {
        Loaded loaded = loadFrom(dir.withSeparator());
        return loaded.host.events == expected && loaded.catalogue->operators.count == 1 &&
               loaded.catalogue->gateways.count == 0;
    };
    // For an ordinary user the missing permissions are enough, and no child is needed. Root reads
    // the file regardless of them.
    if (::geteuid() != 0) {
        EXPECT_TRUE(load());
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "running as root, which reads every file, and there is no user nobody";
    }
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child must not return from here: it would go on running the tests and remove the
    // directory that the parent still uses. _exit ends it at once, without the exit handlers
    // inherited from the parent.
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // The status is 2 when the change failed, 0 when the load did as expected and 1 when it
        // did not.
        const bool dropped = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
        ::_exit(!dropped ? 2 : load() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status has a meaning only if the child ended by itself; one killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "running as root, which reads every file, and cannot become nobody";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "as nobody, the loader did not report the file";
}

// A table loaded again is as a fresh one: nothing of the earlier load stays, in use or not.
TEST(CatalogueLoader, ALoadAfterAnotherLeavesNothingOfIt) {
    testing::TempDirectory full;
    // The first load fills more than the second one will: three prefixes against one, and two
    // records in each table against one.
    full.write("opsoses.ini", "[A]\nprefixescount=3\nprefix_1=1\nprefix_2=2\nprefix_3=3\n[B]\n");
    full.write("gates.ini", "[G]\nhost=h\n[H]\nhost=i\n");
    testing::TempDirectory small;
    small.write("opsoses.ini", "[A]\nprefixescount=1\n");
    small.write("gates.ini", "[G]\n");
    Loaded loaded = loadFrom(full.withSeparator());
    // Goes into the same Catalogue as the load before it, so the loader itself has to clear what
    // is there.
    loadCatalogue(small.withSeparator(), *loaded.catalogue, loaded.host);
    const Catalogue& catalogue = *loaded.catalogue;
    EXPECT_EQ(dump(catalogue), dump(*loadFrom(small.withSeparator()).catalogue));
    // dump stops at the counts, so the slots behind them are looked at one by one: prefixes 2 and
    // 3 of [A], then the second record of each table.
    EXPECT_TRUE(catalogue.operators.records[0].prefixes[1].empty());
    EXPECT_TRUE(catalogue.operators.records[0].prefixes[2].empty());
    EXPECT_TRUE(catalogue.operators.records[1].name.empty());
    EXPECT_TRUE(catalogue.gateways.records[1].host.empty());
}

// A switch is on or off as its words say in any letter case, or as a profile integer of 0 or
// 1; anything else is kept as written, so that a send can refuse it instead of guessing.
TEST(CatalogueLoader, ReadsASwitchAsItsWordsSayOrKeepsWhatItCannotRead) {
    // "01", "$1" and "0x0" are read as integers, with $ and 0x for hexadecimal. "2" and "-1" are
    // proper integers too, but neither 0 nor 1, so they are invalid. An empty value is off.
    const struct {
        const char* value;
        Switch::State state;
    } cases[] = {
        {"", Switch::State::off},         {"0", Switch::State::off},
        {"1", Switch::State::on},         {"01", Switch::State::on},
        {"$1", Switch::State::on},        {"0x0", Switch::State::off},
        {"true", Switch::State::on},      {"TRUE", Switch::State::on},
        {"false", Switch::State::off},    {"Yes", Switch::State::on},
        {"no", Switch::State::off},       {"oN", Switch::State::on},
        {"OFF", Switch::State::off},      {"2", Switch::State::invalid},
        {"-1", Switch::State::invalid},   {"maybe", Switch::State::invalid},
        {"yes!", Switch::State::invalid}, {"\xC4\xC0", Switch::State::invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Switch read = schema::readSwitch(c.value);
        EXPECT_EQ(read.state, c.state);
        // The text is kept only for what could not be read; a switch that is on or off carries
        // none.
        EXPECT_EQ(read.text.view(), c.state == Switch::State::invalid ? c.value : "");
    }
    // as loaded: the port's default follows tls only when tls is on
    const auto loaded = std::make_unique<Catalogue>();
    Catalogue& catalogue = *loaded;
    // Filled from bytes in memory, without a directory. [B] shows that an unreadable switch does
    // not count as on, so its port is 80, and [C] that a missing key reads as off.
    fillCatalogue(IniFile::fromBytes(""), IniFile::fromBytes("[A]\ntls=Yes\n[B]\ntls=maybe\n[C]\n"),
                  catalogue);
    EXPECT_TRUE(catalogue.gateways.records[0].tls.on());
    EXPECT_EQ(catalogue.gateways.records[0].port, 443);
    EXPECT_TRUE(catalogue.gateways.records[1].tls.invalid());
    EXPECT_EQ(catalogue.gateways.records[1].tls.text.view(), "maybe");
    EXPECT_EQ(catalogue.gateways.records[1].port, 80);
    EXPECT_EQ(catalogue.gateways.records[2].tls.state, Switch::State::off);
}

} // namespace
} // namespace telvoro

namespace telvoro {
namespace {

// The Content-type follows the body's format only where the section leaves it to the loader:
// a value written out, even the default's, stays.
TEST(CatalogueLoader, TakesTheContentTypeOfTheBodysFormatWhenTheSectionNamesNone) {
    testing::TempDirectory dir;
    dir.write("opsoses.ini", "");
    // The format is read in any letter case. A format without a body changes nothing, and neither
    // does a body without a format: both keep application/octet-stream. The last section has the
    // key with nothing after it, which counts as stated, so its type stays empty.
    dir.write("gates.ini", "[Json]\nbody={}\nbodyformat=JSON\n"
                           "[Xml]\nbody=<a/>\nbodyformat=xml\n"
                           "[Json without a body]\nbodyformat=json\n"
                           "[Form body]\nbody=a={text}\n"
                           "[Stated]\nbody={}\nbodyformat=json\n"
                           "contenttype=application/octet-stream\n"
                           "[Stated empty]\nbody={}\nbodyformat=json\ncontenttype=\n");
    const Loaded loaded = loadFrom(dir.withSeparator());
    const auto gates = loaded.catalogue->gateways.inUse();
    // Guards the loop below, which uses the index of a gate in a list of six expected types.
    ASSERT_EQ(gates.size(), 6u);
    const char* expected[] = {"application/json",         "application/xml",
                              "application/octet-stream", "application/octet-stream",
                              "application/octet-stream", ""};
    for (std::size_t i = 0; i < gates.size(); ++i) {
        SCOPED_TRACE(gates[i].name.view());
        EXPECT_EQ(gates[i].contenttype.view(), expected[i]);
    }
}

TEST(CatalogueLoader, KeepsABodyOf1024BytesAndHeaderLinesAsTheirCountSays) {
    testing::TempDirectory dir;
    dir.write("opsoses.ini", "");
    // The body is 6 bytes over its limit and the count 2 over the room for 10 header lines.
    // Headers 2 to 9 are left out on purpose.
    dir.write("gates.ini", "[Api]\nbody=" + std::string(1030, 'b') +
                               "\nheaderscount=12\nheader_1=A: 1\nheader_10=J: 10\n"
                               "header_11=K: 11\nX-Unknown=1\n");
    const Loaded loaded = loadFrom(dir.withSeparator(), true);
    const Gateway& gate = loaded.catalogue->gateways.records[0];
    EXPECT_EQ(gate.body.view(), std::string(1024, 'b'));
    EXPECT_EQ(gate.headerscount, 10);
    EXPECT_EQ(gate.headers[0], "A: 1");
    // header_10 lands at index 9: a header's place comes from its number, not from its turn among
    // the lines present. The missing ones keep their slots, so ten are in use.
    EXPECT_EQ(gate.headers[9], "J: 10");
    EXPECT_EQ(gate.headersInUse().size(), 10u);
    const auto& lines = loaded.host.heard.lines;
    EXPECT_NE(std::ranges::find(lines, "[Api] body: cut 1030 to 1024"), lines.end());
    // The finding quotes the 12 of the file, although the gate's own count has been cut to 10.
    EXPECT_NE(std::ranges::find(lines, "[Api] header_2: missing 2 of 12"), lines.end());
    EXPECT_NE(std::ranges::find(lines, "[Api] X-Unknown: unknown"), lines.end());
    // beyond the capacity of 10: the count's own finding tells of it
    EXPECT_EQ(std::ranges::find(lines, "[Api] header_11: unknown"), lines.end());
}

} // namespace
} // namespace telvoro
