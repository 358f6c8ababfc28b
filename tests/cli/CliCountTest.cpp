// telvoro-cli count: how long a text is in SMS terms, and a gate's limit of parts, which
// compose and send keep too.

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro::testing {
namespace {

// Runs telvoro-cli count and compares the lines it prints: the coding, the length, the number of
// parts and the room left in the last part. The expected numbers follow the SMS limits: 160 GSM-7,
// 140 8-bit or 70 UCS-2 units in a single message, and 153, 134 or 67 in each part of a longer
// one. The fixture writes a catalogue whose gates all point at its own loopback gate, so the last
// test can tell whether a refused text went out. The text builder here repeats a piece of several
// bytes, which a Cyrillic letter in UTF-8 is.
std::string repeated(int count, const std::string& piece) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Gates that fix each coding, and gates with a limit; all at a loopback gate, which must never
// hear of a text over a limit.
class CliCount : public ::testing::Test {
protected:
    // The loopback gate has to be up before this body runs, since its port goes into each section;
    // as a member it is. The extra keys are appended after a section's common ones and so still
    // belong to it.
    CliCount() {
        m_directory.write("opsoses.ini", "");
        const auto at = [&](std::string_view name, std::initializer_list<std::string_view> keys) {
            return loopbackGateSection(name, gate.port(), {"path=/sms", "textfield=text"}) +
                   keyLines(keys);
        };
        m_directory.write("gates.ini", at("Plain", {}) + at("Seven", {"coding=GSM7"}) +
                                           at("Wide", {"coding=ucs2"}) +
                                           at("Bytes", {"coding=8bit", "encoding=UTF8"}) +
                                           at("Narrow", {"maxparts=2"}) +
                                           // Шлюз, in Windows-1251
                                           at("\xD8\xEB\xFE\xE7", {"maxparts=1"}));
    }
    [[nodiscard]] CliResult run(Args args, std::string_view input = {}) const {
        return runCli(withCatalogues(m_directory.path(), std::move(args)), input);
    }
    [[nodiscard]] const TempDirectory& directory() const { return m_directory; }

    LoopbackGate gate;

private:
    TempDirectory m_directory;
};

TEST_F(CliCount, CountsTheTextAsComposeTakesIt) {
    // One letter over the 70 that a single UCS-2 message holds. Two parts hold 2 × 67 = 134, which
    // leaves 63.
    const std::string cyrillic71 = repeated(71, "Ж");
    // The length is in units of the coding and not in letters: each of {, € and } takes two GSM-7
    // units, so "{€}" counts 6, and 71 Cyrillic letters in UTF-8 are 142 bytes. With GSM-7 fixed,
    // "Привет!" keeps its "!" and has 6 letters replaced, which a line of its own reports.
    const struct {
        const char* name;
        Args args;
        std::string out;
    } cases[] = {
        {"Latin", {"--text", "Hello"}, counted("GSM-7", 5, 1, 155)},
        {"empty", {"--text", ""}, counted("GSM-7", 0, 1, 160)},
        {"71 Cyrillic letters", {"--text", cyrillic71}, counted("UCS-2", 71, 2, 63)},
        {"an emoji goes as ?", {"--text", "Hi \xF0\x9F\x98\x80"}, counted("GSM-7", 4, 1, 156)},
        {"LF goes as CR LF", {"--text", "a\nb"}, counted("GSM-7", 4, 1, 156)},
        {"the extension table", {"--text", "{€}"}, counted("GSM-7", 6, 1, 154)},
        {"a gate's fixed GSM-7",
         {"--gate", "Seven", "--text", "Привет!"},
         counted("GSM-7", 7, 1, 153) + "replaced: 6\n"},
        {"a gate's fixed UCS-2", {"--gate", "Wide", "--text", "Hello"}, counted("UCS-2", 5, 1, 65)},
        {"a gate's 8-bit UTF-8",
         {"--gate", "Bytes", "--text", cyrillic71},
         counted("8-bit", 142, 2, 126)},
        {"a gate of its own rules",
         {"--gate", "Plain", "--text", cyrillic71},
         counted("UCS-2", 71, 2, 63)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args{"count"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// --latin and --plain count the text as it would go out, and a line of its own after the
// others, which stay as scripts read them, says what each saves.
TEST_F(CliCount, LatinAndPlainSayWhatTheySave) {
    // 13 characters ten times over are 130: two parts in UCS-2, but one in GSM-7 with 30 left.
    const std::string greeting = repeated(10, "Привет, мир! ");
    // A single character outside GSM-7 turns all 101 into UCS-2, past 70 and so into two parts.
    const std::string quoted = std::string(100, 'a') + "“";
    // Each "without" line drops one option and keeps the other. They come in a fixed order,
    // --latin first, even when --plain is given first.
    const struct {
        const char* name;
        Args args;
        std::string out;
    } cases[] = {
        {"Cyrillic in Latin letters",
         {"--text", greeting, "--latin"},
         counted("GSM-7", 130, 1, 30) + "without --latin: 2 parts\n"},
        {"a typographic quote made plain",
         {"--plain", "--text", quoted},
         counted("GSM-7", 101, 1, 59) + "without --plain: 2 parts\n"},
        {"both, each saying what it saves alone",
         {"--text", "«Жук»", "--plain", "--latin"},
         counted("GSM-7", 6, 1, 154) + "without --latin: 1 part\nwithout --plain: 1 part\n"},
        {"through a gate's own coding",
         {"--gate", "Seven", "--latin", "--text", "Привет!"},
         counted("GSM-7", 7, 1, 153) + "without --latin: 1 part\n"},
        {"nothing asked, nothing said", {"--text", quoted}, counted("UCS-2", 101, 2, 33)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args{"count"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    // a Windows-1251 file's letters too
    const auto file = directory().write("text.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\na").string();
    // The result is 8 and not 9, because the lone LF of the file does not become CR LF as a typed
    // one would.
    EXPECT_EQ(run({"count", "--text-file", file, "--latin"}).out,
              counted("GSM-7", 8, 1, 152) + "without --latin: 1 part\n");
}

// A text file's bytes are Windows-1251 as they stand, a lone LF included.
TEST_F(CliCount, TakesATextFilesBytesAsTheyStand) {
    const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2\na"; // Привет LF a
    const auto file = directory().write("text.txt", text).string();
    EXPECT_EQ(run({"count", "--text-file", file}).out, counted("UCS-2", 8, 1, 62));
    EXPECT_EQ(run({"count", "--text-file", "-"}, text).out, counted("UCS-2", 8, 1, 62));

    // The length of 3 keeps the zero in the string, and the offset in the error counts from 0.
    const CliResult zero = run({"count", "--text-file", "-"}, std::string("a\0b", 3));
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "text holds a zero byte at offset 1\n");
}

// Without a gate no catalogue is read, so none needs to be there.
TEST_F(CliCount, NeedsNoCatalogueWithoutAGate) {
    const TempDirectory empty;
    const CliResult result = runCli(withCatalogues(empty.path(), {"count", "--text", "Hi"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, counted("GSM-7", 2, 1, 158));

    // With a gate both catalogues are needed, and both missing files are reported in one run
    // rather than the first alone.
    const CliResult gated =
        runCli(withCatalogues(empty.path(), {"count", "--gate", "Plain", "--text", "Hi"}));
    EXPECT_EQ(gated.status, 1);
    EXPECT_EQ(gated.err, "ERROR! File: " + empty.withSeparator() + "opsoses.ini not found\n" +
                             "ERROR! File: " + empty.withSeparator() + "gates.ini not found\n");
}

TEST_F(CliCount, ATextOverTheGatesLimitFailsAfterItsCount) {
    // 307 is one more than two parts hold, 2 × 153 = 306; the third part leaves 459 - 307 = 152.
    // The count is printed even though the run fails, so the user sees by how much the text is
    // over.
    const CliResult over = run({"count", "--gate", "Narrow", "--text", std::string(307, 'a')});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, counted("GSM-7", 307, 3, 152));
    EXPECT_EQ(over.err, "The message needs 3 SMS; gate Narrow takes at most 2\n");

    // Exactly full parts are still within the limit.
    EXPECT_EQ(run({"count", "--gate", "Narrow", "--text", std::string(306, 'a')}).status, 0);

    // The catalogue holds this name in Windows-1251, and the error has to show it in UTF-8.
    const CliResult named = run({"count", "--gate", "Шлюз", "--text", repeated(71, "Ж")});
    EXPECT_EQ(named.err, "The message needs 2 SMS; gate Шлюз takes at most 1\n");

    const CliResult nowhere = run({"count", "--gate", "Nowhere", "--text", "a"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_EQ(nowhere.err, "No gate named \"Nowhere\"\n");
}

TEST_F(CliCount, ComposeAndSendRefuseATextOverTheLimitBeforeAnythingGoesOut) {
    for (const char* command : {"compose", "send"}) {
        SCOPED_TRACE(command);
        const CliResult refused =
            run({command, "--gate", "Narrow", "--phone", "1", "--text", std::string(307, 'a')});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "The message needs 3 SMS; gate Narrow takes at most 2\n");
    }
    // Checked after both commands: compose would not connect in any case, so it is send that this
    // line is about.
    EXPECT_EQ(gate.ended(), 0U);

    // The same gate takes a text that just fits, so the refusals above come from the limit and not
    // from a gate that send could not reach.
    const CliResult within =
        run({"send", "--gate", "Narrow", "--phone", "1", "--text", std::string(306, 'a')});
    EXPECT_EQ(within.status, 0) << within.err;
}

} // namespace
} // namespace telvoro::testing
