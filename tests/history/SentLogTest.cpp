/*
 * Checks how sent records become JSON lines, and how the log file that holds them is found,
 * written and read. recordLine makes a line, newline included, and parseRecordLine turns one back
 * into a record or refuses it. SentLog::append puts such lines into a file; readSentLog returns
 * them filtered, along with the numbers of the lines it could not parse. The tests that write
 * files each work in a TempDirectory of their own.
 */
#include "history/SentLog.h"

#include "TempDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace telvoro {
namespace {

using namespace std::chrono_literals;

// Leaves name, id, text and error unset. The exact-line test relies on that: an unset name, id or
// text is left out of the JSON, while error is still written as an empty string.
SentRecord sample() {
    SentRecord record;
    record.time = std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + 14h + 31min + 5s;
    record.number = "89021234567";
    record.operatorName = "Northwind Mobile";
    record.gate = "Northwind Web";
    record.server = "127.0.0.1:8125";
    record.outcome = "delivered";
    record.status = "HTTP/1.1 200 OK";
    return record;
}

// Returns the raw bytes, so a test can judge the file without relying on readSentLog.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SentRecord, IsOneJsonLineWithItsMembersInOrder) {
    EXPECT_EQ(recordLine(sample()),
              R"({"time":"2026-12-20T14:31:05Z","number":"89021234567",)"
              R"("operator":"Northwind Mobile","gate":"Northwind Web","server":"127.0.0.1:8125",)"
              R"("outcome":"delivered","status":"HTTP/1.1 200 OK","error":""})"
              "\n");
    SentRecord full = sample();
    full.name = "Анна";
    full.id = "17";
    // Holds a real CR LF, tab, quotes and backslash; the raw literal below expects a two-character
    // escape for each of these characters.
    full.text = "line one\r\nline \"two\"\t\\";
    const std::string line = recordLine(full);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "a text's line breaks stay inside the line";
    EXPECT_NE(line.find(R"("name":"Анна")"), std::string::npos);
    EXPECT_NE(line.find(R"("id":"17")"), std::string::npos);
    EXPECT_NE(line.find(R"("text":"line one\r\nline \"two\"\t\\")"), std::string::npos);
}

TEST(SentRecord, ReadsBackWhatItWrote) {
    SentRecord full = sample();
    full.name = "Анна";
    full.id = "abc-1";
    full.outcome = "rejected";
    full.error = "Gate Northwind Web answered \"HTTP/1.1 403 Forbidden\"";
    full.text = "Привет";
    // sample() covers the members left out of the line, which must read back as empty; full covers
    // the same members written out.
    for (const SentRecord& record : {sample(), full}) {
        std::string line = recordLine(record);
        // The parser gets the line without its newline, the form in which readSentLog also keeps a
        // line.
        line.pop_back();
        const auto read = parseRecordLine(line);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->time, record.time);
        EXPECT_EQ(read->number, record.number);
        EXPECT_EQ(read->name, record.name);
        EXPECT_EQ(read->operatorName, record.operatorName);
        EXPECT_EQ(read->gate, record.gate);
        EXPECT_EQ(read->server, record.server);
        EXPECT_EQ(read->outcome, record.outcome);
        EXPECT_EQ(read->status, record.status);
        EXPECT_EQ(read->id, record.id);
        EXPECT_EQ(read->error, record.error);
        EXPECT_EQ(read->text, record.text);
    }
}

// A gate's status line may hold any bytes; the line must stay JSON all the same.
TEST(SentRecord, BytesThatAreNoUtf8StillMakeAJsonLine) {
    SentRecord record = sample();
    // C0 cannot start a valid sequence, AF is a continuation byte with nothing to continue, and FF
    // never occurs in UTF-8, so three replacement characters come back, one per byte.
    record.status = "HTTP/1.1 200 \xC0\xAF\xFF";
    std::string line = recordLine(record);
    line.pop_back();
    const auto read = parseRecordLine(line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, "HTTP/1.1 200 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SentRecord, ALineThatIsNoRecordIsRefused) {
    // After the three lines that are no JSON object come near misses: no time, a time that is not
    // a date, a time without its Z, a number that is not a string, no outcome, and an object that
    // is never closed.
    for (const char* line : {
             "",
             "not json",
             "[1,2]",
             R"({"number":"1","gate":"G","outcome":"delivered"})",
             R"({"time":"yesterday","number":"1","gate":"G","outcome":"delivered"})",
             R"({"time":"2026-12-20T14:31:05","number":"1","gate":"G","outcome":"delivered"})",
             R"({"time":"2026-12-20T14:31:05Z","number":1,"gate":"G","outcome":"delivered"})",
             R"({"time":"2026-12-20T14:31:05Z","number":"1","gate":"G"})",
             R"({"time":"2026-12-20T14:31:05Z","number":"1","gate":"G","outcome":"delivered")",
         }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseRecordLine(line));
    }
}

TEST(SentLog, LivesInTheUsersStateDirectory) {
    // sentLogPath looks variables up through the function it is given, so the test supplies its
    // own values and the real environment plays no part.
    const auto with = [](std::optional<std::string> state, std::optional<std::string> home) {
        return sentLogPath([=](const char* name) {
            return std::string_view(name) == "XDG_STATE_HOME" ? state : home;
        });
    };
    EXPECT_EQ(with("/s", "/h"), "/s/telvoro/sent.log");
    EXPECT_EQ(with(std::nullopt, "/h"), "/h/.local/state/telvoro/sent.log");
    // An empty or relative XDG_STATE_HOME counts as unset, so the path falls back to the home
    // directory.
    EXPECT_EQ(with("", "/h"), "/h/.local/state/telvoro/sent.log");
    EXPECT_EQ(with("relative", "/h"), "/h/.local/state/telvoro/sent.log");
    EXPECT_EQ(with(std::nullopt, std::nullopt), std::nullopt);
    // A relative home gives no path at all, not one that would depend on the working directory.
    EXPECT_EQ(with(std::nullopt, "relative"), std::nullopt);
}

TEST(SentLog, MakesItsFileForTheUserAloneAndAppends) {
    const testing::TempDirectory directory;
    // The test makes neither state nor telvoro, so the log has to create both, and the modes of
    // both are checked below.
    const auto path = directory.path() / "state" / "telvoro" / "sent.log";
    {
        SentLog log(path.string());
        log.append(sample());
        SentRecord second = sample();
        second.number = "89110000000";
        log.append(second);
    }
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    ASSERT_EQ(::stat(path.parent_path().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    // a later program appends to what is there
    SentLog(path.string()).append(sample());
    std::vector<std::size_t> skipped;
    const auto entries = readSentLog(path.string(), {}, skipped);
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[1].record.number, "89110000000");
    EXPECT_EQ(entries[2].lineNumber, 3U);
    EXPECT_TRUE(skipped.empty());
}

TEST(SentLog, AFileThatCannotBeMadeIsAnErrorThatNamesIt) {
    const testing::TempDirectory directory;
    const auto blocker = directory.write("state", "a file where a directory should be");
    const std::string path = (blocker / "telvoro" / "sent.log").string();
    // Stands outside the try block: constructing the log must succeed, and the error is expected
    // from append.
    SentLog log(path);
    try {
        log.append(sample());
        // Reports the failure without throwing, so the handler below cannot mistake it for the
        // expected error.
        ADD_FAILURE() << "appended below a file";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

TEST(SentLog, ReadsTheLastRecordsOfANumberAndNamesTheLinesItSkips) {
    const testing::TempDirectory directory;
    std::string file;
    for (int i = 0; i < 6; ++i) {
        SentRecord record = sample();
        record.number = i % 2 == 0 ? "1" : "2";
        record.id = std::to_string(i);
        file += recordLine(record);
        if (i == 2) {
            file += "{\"torn\n\n"; // a line that does not parse, and an empty one
        }
    }
    const auto path = directory.write("sent.log", file).string();
    std::vector<std::size_t> skipped;
    const auto all = readSentLog(path, {}, skipped);
    EXPECT_EQ(all.size(), 6U);
    EXPECT_EQ(skipped, std::vector<std::size_t>{4});

    skipped.clear();
    const auto lastOfOne = readSentLog(path, {.last = 2, .number = "1"}, skipped);
    ASSERT_EQ(lastOfOne.size(), 2U);
    EXPECT_EQ(lastOfOne[0].record.id, "2");
    EXPECT_EQ(lastOfOne[1].record.id, "4");
    EXPECT_EQ(lastOfOne[1].lineNumber, 7U);
    EXPECT_EQ(lastOfOne[1].line + "\n", recordLine(lastOfOne[1].record));

    std::vector<std::size_t> none;
    // A log that does not exist yet reads as empty and is no error.
    EXPECT_TRUE(readSentLog((directory.path() / "missing.log").string(), {}, none).empty());
}

// Each record is one write to a file opened for appending: two programs that write at once
// never interleave, whatever the records' lengths.
TEST(SentLog, TwoProgramsAppendingAtOnceLeaveWholeLines) {
    const testing::TempDirectory directory;
    const std::string path = (directory.path() / "sent.log").string();
    // Appends per process. The text length (i * 37) % 5000 climbs from 0 to 4995 at i = 135 and
    // wraps to 32 at i = 136, so short and long records keep alternating in sweeps.
    constexpr int kEach = 1000;
    std::vector<pid_t> children;
    for (const char* number : {"111", "222"}) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        // Each child opens its own SentLog, as separate programs would. It has to leave through
        // _exit, or it would carry on with the parent's part of the test and flush output buffers
        // copied by the fork.
        if (child == 0) {
            SentLog log(path);
            for (int i = 0; i < kEach; ++i) {
                SentRecord record = sample();
                record.number = number;
                // lengths from a few bytes to several kilobytes
                record.text = std::string(static_cast<std::size_t>((i * 37) % 5000), 'x');
                log.append(record);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    // Both children must have finished before the file is read, or the counts below would be taken
    // from a log still growing.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::size_t> skipped;
    const auto entries = readSentLog(path, {}, skipped);
    EXPECT_TRUE(skipped.empty()) << skipped.size() << " torn lines";
    EXPECT_EQ(entries.size(), 2U * kEach);
    std::size_t lines = 0;
    // Counts newlines in the raw file as well, since readSentLog does not report empty lines and a
    // stray newline would otherwise go unnoticed.
    for (const char c : readFile(path)) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 2U * kEach);
}

} // namespace
} // namespace telvoro
