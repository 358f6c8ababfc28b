#include "history/SentLog.h"

#include "TempDirectory.h"
#include "history/RunJournal.h"
#include "history/RunRecord.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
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
    full.e164 = "+79021234567";
    full.name = "Анна";
    full.id = "17";
    full.text = "line one\r\nline \"two\"\t\\";
    const std::string line = recordLine(full);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "a text's line breaks stay inside the line";
    EXPECT_NE(line.find(R"("number":"89021234567","e164":"+79021234567","name":"Анна")"),
              std::string::npos)
        << "e164 beside the number";
    EXPECT_NE(line.find(R"("id":"17")"), std::string::npos);
    EXPECT_NE(line.find(R"("text":"line one\r\nline \"two\"\t\\")"), std::string::npos);
}

TEST(SentRecord, ReadsBackWhatItWrote) {
    SentRecord full = sample();
    full.number = "8 (902) 123-45-67";
    full.e164 = "+79021234567";
    full.name = "Анна";
    full.id = "abc-1";
    full.outcome = "rejected";
    full.error = "Gate Northwind Web answered \"HTTP/1.1 403 Forbidden\"";
    full.text = "Привет";
    for (const SentRecord& record : {sample(), full}) {
        std::string line = recordLine(record);
        line.pop_back();
        const auto read = parseRecordLine(line);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->time, record.time);
        EXPECT_EQ(read->number, record.number);
        EXPECT_EQ(read->e164, record.e164);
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

// The window keeps its log open for as long as it runs; a record cleared or rotated
// meanwhile must not swallow what comes after.
TEST(SentLog, AppendsToTheFileThatThePathNamesNow) {
    const testing::TempDirectory directory;
    const auto path = directory.path() / "sent.log";
    SentLog log(path.string());
    log.append(sample());
    std::filesystem::rename(path, directory.path() / "sent.log.1");
    SentRecord second = sample();
    second.number = "2";
    log.append(second);
    std::filesystem::remove(path);
    SentRecord third = sample();
    third.number = "3";
    log.append(third);
    std::vector<std::size_t> skipped;
    const auto entries = readSentLog(path.string(), {}, skipped);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].record.number, "3");
    const auto rotated = readSentLog((directory.path() / "sent.log.1").string(), {}, skipped);
    EXPECT_EQ(rotated.size(), 1U);
}

// A record cut at the file's end (a crash mid-write, a full disk) is ended by the next
// append, in its write, so that the cut line alone is lost; whoever wrote the cut line and
// whenever, and whichever file the path names by then, for the window holds its file open.
TEST(SentLog, ARecordCutAtTheEndDoesNotTakeTheNextWithIt) {
    enum class Writer {
        fresh,        // opens the file at this append
        heldOpen,     // appended before another program wrote `before` after it
        fileReplaced, // appended before the path came to name another file, `before`
    };
    SentRecord earlier = sample();
    earlier.number = "1";
    SentRecord next = sample();
    next.number = "2";
    const std::string earlierLine = recordLine(earlier);
    const std::string nextLine = recordLine(next);
    const std::string stub = R"({"time":"2026-12-20T14:31:05Z","numb)";
    const std::string unended = earlierLine.substr(0, earlierLine.size() - 1);
    const struct {
        const char* name;
        Writer writer;
        std::optional<std::string> before; // nullopt: no file
        std::string after;                 // the file's bytes after the append
        std::vector<std::size_t> skipped;
    } cases[] = {
        {"no file", Writer::fresh, std::nullopt, nextLine, {}},
        {"an empty file", Writer::fresh, "", nextLine, {}},
        {"a file ending in a line end", Writer::fresh, earlierLine, earlierLine + nextLine, {}},
        {"a stub", Writer::fresh, earlierLine + stub, earlierLine + stub + "\n" + nextLine, {2}},
        {"a record cut before its line end alone",
         Writer::fresh,
         unended,
         unended + "\n" + nextLine,
         {}},
        {"a stub written while the file is held open",
         Writer::heldOpen,
         stub,
         earlierLine + stub + "\n" + nextLine,
         {2}},
        {"a whole line written while the file is held open",
         Writer::heldOpen,
         earlierLine,
         earlierLine + earlierLine + nextLine,
         {}},
        {"a file put in its place that ends in a stub",
         Writer::fileReplaced,
         stub,
         stub + "\n" + nextLine,
         {1}},
        {"an empty file put in its place", Writer::fileReplaced, "", nextLine, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempDirectory directory;
        const auto path = directory.path() / "sent.log";
        std::optional<SentLog> held;
        if (c.writer != Writer::fresh) {
            held.emplace(path.string());
            held->append(earlier);
        }
        if (c.writer == Writer::heldOpen) {
            std::ofstream(path, std::ios::binary | std::ios::app) << *c.before;
        } else if (c.writer == Writer::fileReplaced) {
            std::filesystem::rename(directory.write("sent.log.new", *c.before), path);
        } else if (c.before) {
            directory.write("sent.log", *c.before);
        }
        if (held) {
            held->append(next);
        } else {
            SentLog(path.string()).append(next);
        }
        EXPECT_EQ(readFile(path), c.after);
        for (const std::size_t last : {0U, 1U}) {
            SCOPED_TRACE(last);
            std::vector<std::size_t> skipped;
            const auto entries = readSentLog(path.string(), {.last = last, .number = {}}, skipped);
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.back().record.number, "2");
            EXPECT_EQ(entries.back().line + "\n", nextLine);
            EXPECT_EQ(skipped, last == 0 ? c.skipped : std::vector<std::size_t>());
        }
    }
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

TEST(ReportRecord, IsALineOfItsOwnKindThatReadsBackAndNoAttemptReader) {
    ReportRecord report;
    report.time = sample().time;
    report.report = "delivered";
    report.state = "DELIVRD";
    report.gate = "Kannel";
    report.tokenHash = "ab12";
    report.number = "89021234567";
    const std::string line = reportLine(report);
    EXPECT_EQ(line, R"({"kind":"report","time":"2026-12-20T14:31:05Z","report":"delivered",)"
                    R"("state":"DELIVRD","gate":"Kannel","tokenhash":"ab12",)"
                    R"("number":"89021234567"})"
                    "\n");
    const auto back = parseReportLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, "DELIVRD");
    EXPECT_EQ(back->tokenHash, "ab12");
    EXPECT_EQ(back->id, std::nullopt);
    // an attempt's reader takes no line of another kind, even one with an attempt's members
    EXPECT_FALSE(parseRecordLine(line));
    std::string attempt = recordLine(sample());
    EXPECT_TRUE(parseRecordLine(R"({"kind":"attempt",)" + attempt.substr(1)));
    EXPECT_FALSE(parseRecordLine(R"({"kind":"run",)" + attempt.substr(1)));
    EXPECT_FALSE(parseReportLine(attempt));
    EXPECT_EQ(recordLineKind(line), "report");
    EXPECT_EQ(recordLineKind(attempt), std::nullopt);
}

TEST(ReportRecord, IsOfItsAttemptByTheTokenElseByTheGateAndTheId) {
    ReportRecord report;
    report.gate = "G";
    report.id = "17";
    const struct {
        const char* what;
        std::optional<std::string> reportToken;
        const char* gate;
        std::optional<std::string> id;
        std::optional<std::string> token;
        bool of;
    } cases[] = {
        {"the gate and the id", std::nullopt, "G", "17", std::nullopt, true},
        {"another gate's id", std::nullopt, "H", "17", std::nullopt, false},
        {"another id", std::nullopt, "G", "18", std::nullopt, false},
        {"an attempt without an id", std::nullopt, "G", std::nullopt, std::nullopt, false},
        {"the token, whatever the id", "t1", "G", "18", "t1", true},
        {"another token, whatever the id", "t1", "G", "17", "t2", false},
        {"a token that the attempt lacks: the id", "t1", "G", "17", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        report.tokenHash = c.reportToken;
        EXPECT_EQ(report.isOf(c.gate, c.id, c.token), c.of);
    }
}

// The reports reach their attempt reading forward and backward alike, each the one it is
// of when two attempts share a gate's id; reading from a time stops at the first older
// attempt.
TEST(SentLog, ReadsEachAttemptsReportsAndTheAttemptsSinceATime) {
    const testing::TempDirectory directory;
    const auto attempt = [](const char* id, int minute) {
        SentRecord record = sample();
        record.id = id;
        record.time += std::chrono::minutes(minute);
        return record;
    };
    const auto report = [](const char* id, const char* state) {
        ReportRecord line;
        line.time = sample().time;
        line.report = "pending";
        line.state = state;
        line.gate = sample().gate;
        line.id = id;
        line.number = sample().number;
        return reportLine(line);
    };
    const std::string file = recordLine(attempt("1", 0)) + report("1", "a") +
                             recordLine(attempt("2", 1)) + report("1", "b") +
                             recordLine(attempt("1", 2)) +
                             R"({"kind":"run"})"
                             "\n" +
                             report("1", "c") + report("2", "d") + report("9", "lost");
    const auto path = directory.write("sent.log", file).string();
    const auto states = [](const HistoryEntry& entry) {
        std::string all;
        for (const ReportEntry& each : entry.reports) {
            all += each.report.state + std::to_string(each.lineNumber);
        }
        return all;
    };
    std::vector<std::size_t> skipped;
    for (const std::size_t last : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
        SCOPED_TRACE(last);
        const auto entries = readSentLog(path, {.last = last, .number = std::nullopt}, skipped);
        ASSERT_EQ(entries.size(), 3U);
        EXPECT_EQ(states(entries[0]), "a2b4");
        EXPECT_EQ(states(entries[1]), "d8");
        EXPECT_EQ(states(entries[2]), "c7");
    }
    EXPECT_TRUE(skipped.empty()) << "reports and other kinds are no lines to complain of";

    const auto since = readSentLogSince(path, sample().time + std::chrono::minutes(1), skipped);
    ASSERT_EQ(since.size(), 2U);
    EXPECT_EQ(since[0].record.id, "2");
    EXPECT_EQ(states(since[1]), "c7");
    EXPECT_EQ(readSentLogSince(path, sample().time + std::chrono::minutes(3), skipped).size(), 0U);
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

// The last records read from the file's end back are those that reading it whole ends
// with, with the same line numbers, whatever the lines' lengths against the blocks read,
// torn and empty lines among them, with and without a line end at the end.
TEST(SentLog, TheLastRecordsReadFromTheEndAreTheLastOfTheWhole) {
    const testing::TempDirectory directory;
    const auto line = [](std::size_t i, std::size_t textLength) {
        SentRecord record = sample();
        // one byte assigned: GCC 12 misjudges a one-byte literal here at -O3
        record.number.assign(1, i % 3 == 0 ? '1' : '2');
        record.id = std::to_string(i);
        record.text = std::string(textLength, 'x');
        return recordLine(record);
    };
    std::string many;
    std::string longLines;
    for (std::size_t i = 0; i < 2000; ++i) {
        many += line(i, 100);
        if (i % 97 == 0) {
            many += "{\"torn\n\n";
        }
        if (i < 6) {
            longLines += line(i, i % 2 == 0 ? 70000 : 10) + (i == 3 ? "not a record\n" : "");
        }
    }
    const struct {
        const char* name;
        std::string file;
    } files[] = {
        {"two thousand records across blocks", many},
        {"lines longer than a block", longLines},
        {"no line end at the end", longLines.substr(0, longLines.size() - 1)},
        {"a torn last line", many + "{\"time\":\"2026"},
        {"one record", line(1, 5)},
        {"empty lines only", "\n\n\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = directory.write("sent.log", f.file).string();
        for (const std::optional<std::string>& number :
             {std::optional<std::string>(), std::optional<std::string>("1")}) {
            std::vector<std::size_t> allSkipped;
            const auto all = readSentLog(path, {.last = 0, .number = number}, allSkipped);
            for (const std::size_t last : {1U, 2U, 5U, 1000U, 5000U}) {
                SCOPED_TRACE(last);
                std::vector<std::size_t> skipped;
                const auto tail = readSentLog(path, {.last = last, .number = number}, skipped);
                const std::size_t expected = std::min(last, all.size());
                ASSERT_EQ(tail.size(), expected);
                for (std::size_t i = 0; i < expected; ++i) {
                    const HistoryEntry& whole = all[all.size() - expected + i];
                    EXPECT_EQ(tail[i].lineNumber, whole.lineNumber);
                    EXPECT_EQ(tail[i].line, whole.line);
                    EXPECT_EQ(tail[i].record.id, whole.record.id);
                }
                // the lines skipped are those of the whole from the first record returned on
                const std::size_t from =
                    expected == all.size() || tail.empty() ? 0 : tail.front().lineNumber;
                std::vector<std::size_t> wholeSkipped;
                std::ranges::copy_if(allSkipped, std::back_inserter(wholeSkipped),
                                     [&](std::size_t n) { return n > from; });
                EXPECT_EQ(skipped, wholeSkipped);
            }
        }
    }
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

namespace telvoro {
namespace {

// A run that a kill cut short (fixtures/run.log): 89020000001 failed over, its second gate's
// request under way when the program died; 89020000002 rejected, with a line of a kind that
// this reader does not know; 89020000003 not confirmed; 89020000004 delivered; 89020000005
// without a gate. And an attempt of old before the run.
const std::string kRunLog = std::string(TELVORO_HISTORY_FIXTURES) + "/run.log";

TEST(SentLog, EachAttemptOfARunIsOneEntryAndAStartedNoteWithoutAnOutcomeStandsAlone) {
    std::vector<std::size_t> skipped;
    const auto entries = readSentLog(kRunLog, {}, skipped);
    // the run's first line and the unknown kind are no broken records
    EXPECT_TRUE(skipped.empty());
    std::vector<std::pair<std::string, std::string>> seen;
    for (const HistoryEntry& entry : entries) {
        seen.emplace_back(entry.record.number, entry.record.outcome);
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"89010000000", "delivered"},  {"89020000001", "undelivered"}, {"89020000001", "started"},
        {"89020000002", "rejected"},   {"89020000003", "unconfirmed"}, {"89020000004", "delivered"},
        {"89020000005", "undelivered"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(entries[2].lineNumber, 6U);
    EXPECT_EQ(entries[2].record.kind, kStartedKind);
    // read from the end, the same attempts count
    for (const std::size_t last : {1U, 3U, 5U, 7U}) {
        SCOPED_TRACE(last);
        const auto tail = readSentLog(kRunLog, {last, std::nullopt}, skipped);
        ASSERT_EQ(tail.size(), last);
        for (std::size_t i = 0; i < last; ++i) {
            EXPECT_EQ(tail[i].lineNumber, entries[entries.size() - last + i].lineNumber);
        }
    }
}

TEST(RunJournal, EachNumberStandsByItsBestAttemptOrARequestUnderWay) {
    const RunJournal journal = readRunJournal(kRunLog, "last");
    EXPECT_EQ(journal.run.run, "20270101-140000-3f9a");
    EXPECT_TRUE(journal.run.options.failover);
    EXPECT_EQ(journal.run.list, "club.csv");
    EXPECT_EQ(journal.lastRequest, 5U);
    const struct {
        const char* number;
        Standing standing;
    } cases[] = {
        {"+7 902 000 00 01", Standing::started}, // by its key
        {"89020000002", Standing::rejected},     {"89020000003", Standing::notConfirmed},
        {"89020000004", Standing::delivered},    {"89020000005", Standing::undelivered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const RunNumber* number = journal.find(c.number);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->standing, c.standing);
    }
    EXPECT_EQ(journal.find("89010000000"), nullptr);
    EXPECT_EQ(journal.numbers.size(), 5U);
    EXPECT_EQ(journal.find("89020000001")->last.gate, "Second");
    EXPECT_THROW((void)readRunJournal(kRunLog, "20000101-000000-0000"), std::runtime_error);

    const auto runs = readRunSummaries(kRunLog);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].numbers, 5U);
    EXPECT_EQ(runs[0].sent, 1U);
    EXPECT_EQ(runs[0].failed, 2U);
}

TEST(RunRecord, ReadsBackWhatItWrote) {
    RunRecord run;
    run.run = "20270101-140000-3f9a";
    run.time = std::chrono::sys_days(std::chrono::year(2027) / 1 / 1) + 11h;
    run.options.gate = "Шлюз";
    run.options.rate = 2.5;
    run.options.timeout = 9;
    run.options.textInLog = false;
    run.list = "club.csv";
    run.listSha256 = "aa";
    run.textSha256 = "bb";
    const std::string line = runRecordLine(run);
    EXPECT_TRUE(line.starts_with(R"({"kind":"run","run":"20270101-140000-3f9a",)")) << line;
    EXPECT_EQ(parseRunRecordLine(line.substr(0, line.size() - 1)), run);
    // an attempt is no run, and a run is no attempt
    EXPECT_EQ(parseRunRecordLine(recordLine(sample())), std::nullopt);
    EXPECT_EQ(parseRecordLine(line), std::nullopt);
    EXPECT_TRUE(isOtherKindOfLine(line));
    const auto id = newRunId(std::chrono::system_clock::now());
    EXPECT_EQ(id.size(), 20U);
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[15], '-');
}

} // namespace
} // namespace telvoro
