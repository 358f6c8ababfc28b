#include "history/SentLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace telvoro {
namespace {

std::system_error failure(int error, const std::string& path) {
    return std::system_error(error, std::generic_category(), path);
}

bool isAbsolute(const std::optional<std::string>& path) {
    return path && path->starts_with('/');
}

// Makes every missing directory of `directory`, each with mode 0700; returns 0, or the
// errno of the first that could not be made.
int makeDirectories(const std::filesystem::path& directory) {
    std::error_code ignored;
    if (directory.empty() || std::filesystem::exists(directory, ignored)) {
        return 0;
    }
    if (const int error = makeDirectories(directory.parent_path()); error != 0) {
        return error;
    }
    return ::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// An exclusive flock() on the record's file while it lives. A write of several pages shows
// its first pages before its last, so another writer that looked at the file's end meanwhile
// would take a record under way for a stub; with the lock, looking at the end and writing
// are one step for every writer. Where the file system takes no lock, the append goes on
// without it: the record matters more than the rare stray empty line.
class AppendLock {
public:
    explicit AppendLock(int descriptor) noexcept : m_descriptor(descriptor) {
        int result = 0;
        do {
            result = ::flock(m_descriptor, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        m_held = result == 0;
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;
    ~AppendLock() {
        if (m_held) {
            ::flock(m_descriptor, LOCK_UN);
        }
    }

private:
    int m_descriptor;
    bool m_held = false;
};

} // namespace

Environment processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return value;
    };
}

std::optional<std::string> sentLogPath(const Environment& environment) {
    if (const auto state = environment("XDG_STATE_HOME"); isAbsolute(state)) {
        return *state + "/telvoro/sent.log";
    }
    if (const auto home = environment("HOME"); isAbsolute(home)) {
        return *home + "/.local/state/telvoro/sent.log";
    }
    return std::nullopt;
}

SentLog::SentLog(std::string path) : m_path(std::move(path)) {}

// Whether the descriptor no longer stands for the file at `path`: the file was removed or
// replaced (a user who clears the record, a rotation) while a long-running window kept it
// open, and its records would go nowhere.
bool SentLog::fileGone() const {
    struct stat held {};
    struct stat named {};
    return ::fstat(m_descriptor.get(), &held) != 0 || ::stat(m_path.c_str(), &named) != 0 ||
           held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

bool SentLog::endsInLineEnd() const {
    struct stat status {};
    if (::fstat(m_descriptor.get(), &status) != 0) {
        throw failure(errno, m_path);
    }
    if (status.st_size == 0) {
        return true;
    }
    char last = 0;
    ssize_t got = 0;
    do {
        got = ::pread(m_descriptor.get(), &last, 1, status.st_size - 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw failure(errno, m_path);
    }
    // nothing at the end that fstat gave: not a regular file, nothing to end
    return got == 0 || last == '\n';
}

void SentLog::append(const SentRecord& record) {
    appendLine(recordLine(record));
}

void SentLog::append(const ReportRecord& report) {
    appendLine(reportLine(report));
}

void SentLog::appendLine(std::string_view record) {
    if (m_descriptor && fileGone()) {
        m_descriptor.reset();
    }
    if (!m_descriptor) {
        if (const int error = makeDirectories(std::filesystem::path(m_path).parent_path());
            error != 0) {
            throw failure(error, m_path);
        }
        // read as well, for the last byte of what is there
        m_descriptor =
            FileDescriptor(::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (!m_descriptor) {
            throw failure(errno, m_path);
        }
    }
    const AppendLock lock(m_descriptor.get());
    // a stub that a crash or a full disk left at the end is ended first, in the same write:
    // the next record starts a line of its own instead of being lost with the stub
    std::string line = endsInLineEnd() ? std::string() : std::string(1, '\n');
    line += record;
    ssize_t written = 0;
    do {
        written = ::write(m_descriptor.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        throw failure(errno, m_path);
    }
    // a regular file takes a write whole unless the disk is full
    if (static_cast<std::size_t>(written) != line.size()) {
        throw failure(ENOSPC, m_path);
    }
}

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// What a line of the record is, for a reader that keeps records and their reports.
enum class LineKind { record, report, other, bad };

struct ReadLine {
    LineKind kind = LineKind::bad;
    std::optional<SentRecord> record;
    std::optional<ReportRecord> report;
};

[[nodiscard]] ReadLine readLine(std::string_view line) {
    ReadLine read;
    if ((read.record = parseRecordLine(line))) {
        read.kind = LineKind::record;
    } else if ((read.report = parseReportLine(line))) {
        read.kind = LineKind::report;
    } else if (recordLineKind(line)) {
        read.kind = LineKind::other;
    }
    return read;
}

// The records that a query asks for, as a reader meets their lines, and their reports.
class Taken {
public:
    explicit Taken(const HistoryQuery& query,
                   std::optional<std::chrono::sys_seconds> since = std::nullopt)
        : m_query(query), m_since(since) {}

    // A record older than `since` was met.
    [[nodiscard]] bool older() const noexcept { return m_older; }

    // Takes `line`, line `number` of the file; true when it held a record that the query
    // asks for. A line that holds neither a record nor a report of any kind is named in
    // `skipped`, an empty one not. Reading backward, a report waits for its attempt.
    bool take(std::string_view line, std::size_t number, bool backward,
              std::vector<std::size_t>& skipped) {
        if (line.empty()) {
            return false;
        }
        ReadLine read = readLine(line);
        if (read.kind == LineKind::bad) {
            skipped.push_back(number);
            return false;
        }
        if (read.kind == LineKind::report) {
            ReportEntry entry{number, std::string(line), std::move(*read.report)};
            backward ? wait(std::move(entry)) : attach(std::move(entry));
            return false;
        }
        if (read.kind == LineKind::other ||
            (m_query.number && read.record->number != *m_query.number)) {
            return false;
        }
        if (m_since && read.record->time < *m_since) {
            m_older = true;
            return false;
        }
        // read from the end back, an attempt's outcome comes before its started note
        if (backward) {
            const auto key = attemptKey(*read.record);
            const bool started = read.record->kind == kStartedKind;
            if (key && !started) {
                m_answered.insert(*key);
            } else if (key && m_answered.contains(*key)) {
                return false;
            }
        }
        kept.push_back({number, std::string(line), std::move(*read.record), {}});
        HistoryEntry& entry = kept.back();
        const auto keys = reportKeys(entry.record.gate, entry.record.id, entry.record.tokenHash);
        if (backward) {
            claim(entry, keys);
        } else {
            for (const std::string& key : keys) {
                m_byKey[key] = kept.size() - 1;
            }
        }
        return true;
    }

    std::deque<HistoryEntry> kept; // in the order taken

private:
    // reading forward: the report goes to the latest attempt that it is of
    void attach(ReportEntry entry) {
        const ReportRecord& report = entry.report;
        for (const std::string& key : reportKeys(report.gate, report.id, report.tokenHash)) {
            const auto found = m_byKey.find(key);
            if (found != m_byKey.end()) {
                HistoryEntry& attempt = kept[found->second];
                if (report.isOf(attempt.record.gate, attempt.record.id, attempt.record.tokenHash)) {
                    attempt.reports.push_back(std::move(entry));
                    return;
                }
            }
        }
    }
    // reading backward: the reports wait for the attempt that comes before them
    void wait(ReportEntry entry) {
        const auto keys = reportKeys(entry.report.gate, entry.report.id, entry.report.tokenHash);
        m_waiting.push_back(std::move(entry));
        for (const std::string& key : keys) {
            m_waitingByKey.emplace(key, m_waiting.size() - 1);
        }
    }
    void claim(HistoryEntry& attempt, const std::vector<std::string>& keys) {
        std::vector<std::size_t> claimed;
        for (const std::string& key : keys) {
            const auto [first, last] = m_waitingByKey.equal_range(key);
            for (auto at = first; at != last; ++at) {
                const ReportRecord& report = m_waiting[at->second].report;
                if (report.isOf(attempt.record.gate, attempt.record.id, attempt.record.tokenHash)) {
                    claimed.push_back(at->second);
                }
            }
            m_waitingByKey.erase(first, last);
        }
        std::sort(claimed.begin(), claimed.end());
        claimed.erase(std::unique(claimed.begin(), claimed.end()), claimed.end());
        // met from the end back: the latest first
        for (auto at = claimed.rbegin(); at != claimed.rend(); ++at) {
            attempt.reports.push_back(std::move(m_waiting[*at]));
        }
    }

    const HistoryQuery& m_query;
    std::optional<std::chrono::sys_seconds> m_since;
    std::unordered_set<std::string> m_answered; // attemptKey() of the outcomes met, backward
    bool m_older = false;
    std::unordered_map<std::string, std::size_t> m_byKey;
    std::vector<ReportEntry> m_waiting;
    std::unordered_multimap<std::string, std::size_t> m_waitingByKey;
};

// Reads `length` bytes at `offset`, whole.
void readAt(int descriptor, char* into, std::size_t length, off_t offset, const std::string& path) {
    while (length > 0) {
        const ssize_t got = ::pread(descriptor, into, length, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw failure(got < 0 ? errno : EIO, path);
        }
        into += got;
        offset += got;
        length -= static_cast<std::size_t>(got);
    }
}

// The line ends in the first `length` bytes of the file.
std::size_t lineEnds(int descriptor, off_t length, const std::string& path) {
    std::vector<char> block(kBlock);
    std::size_t ends = 0;
    for (off_t offset = 0; offset < length;) {
        const auto size = static_cast<std::size_t>(std::min<off_t>(length - offset, kBlock));
        readAt(descriptor, block.data(), size, offset, path);
        ends += static_cast<std::size_t>(
            std::count(block.data(), block.data() + static_cast<std::ptrdiff_t>(size), '\n'));
        offset += static_cast<off_t>(size);
    }
    return ends;
}

// The whole file, line by line from its start; a started note whose outcome follows is taken
// out again once the outcome comes.
std::vector<HistoryEntry> readForward(const std::string& path, const HistoryQuery& query,
                                      std::vector<std::size_t>& skipped) {
    Taken taken(query);
    std::vector<bool> answered;                            // by index into taken.kept
    std::unordered_map<std::string, std::size_t> underWay; // started notes, by attemptKey()
    scanSentLog(path, [&](std::size_t number, std::string_view line) {
        if (!taken.take(line, number, false, skipped)) {
            return;
        }
        answered.push_back(false);
        const SentRecord& record = taken.kept.back().record;
        const auto key = attemptKey(record);
        if (!key) {
            return;
        }
        if (record.kind == kStartedKind) {
            underWay[*key] = taken.kept.size() - 1;
        } else if (const auto started = underWay.find(*key); started != underWay.end()) {
            answered[started->second] = true;
            underWay.erase(started);
        }
    });
    std::vector<HistoryEntry> entries;
    entries.reserve(taken.kept.size());
    for (std::size_t i = 0; i < taken.kept.size(); ++i) {
        if (!answered[i]) {
            entries.push_back(std::move(taken.kept[i]));
        }
    }
    return entries;
}

// The last query.last records (every record from `since` on, when given), the lines taken
// apart from the file's end back until that many are found, or one older than `since`: the
// window's box of the last hundred reads a few kilobytes of a record of years. The line
// numbers come from counting the line ends before the first line read.
std::vector<HistoryEntry> readBackward(int descriptor, off_t size, const HistoryQuery& query,
                                       std::optional<std::chrono::sys_seconds> since,
                                       std::vector<std::size_t>& skipped, const std::string& path) {
    Taken taken(query, since); // newest first
    std::vector<std::size_t> skippedFromEnd;
    std::string pending; // the bytes from `offset` on not yet taken apart
    off_t offset = size;
    std::size_t fromEnd = 0; // the lines taken apart, the last line being 1
    bool whole = false;      // every line was taken apart
    while ((since || taken.kept.size() < query.last) && !taken.older()) {
        const std::size_t cut = pending.rfind('\n');
        if (cut == std::string::npos && offset > 0) {
            const auto length = static_cast<std::size_t>(std::min<off_t>(offset, kBlock));
            offset -= static_cast<off_t>(length);
            std::string block(length, '\0');
            readAt(descriptor, block.data(), length, offset, path);
            // a line end that ends the file ends its last line, and starts none
            const bool last = pending.empty() && offset + static_cast<off_t>(length) == size;
            pending.insert(0, block);
            if (last && pending.ends_with('\n')) {
                pending.pop_back();
            }
            continue;
        }
        const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
        ++fromEnd;
        // numbered from the end until the count of the lines before is known
        taken.take(std::string_view(pending).substr(start), fromEnd, true, skippedFromEnd);
        if (cut == std::string::npos) {
            whole = true;
            break;
        }
        pending.resize(cut);
    }
    // the lines before the first one taken apart: those of `pending`, and before it
    const std::size_t before =
        whole ? 0
              : lineEnds(descriptor, offset, path) +
                    static_cast<std::size_t>(std::ranges::count(pending, '\n')) + 1;
    const auto lineNumber = [&](std::size_t back) { return before + fromEnd - back + 1; };
    std::vector<HistoryEntry> entries;
    entries.reserve(taken.kept.size());
    for (std::size_t i = taken.kept.size(); i-- > 0;) {
        HistoryEntry& entry = taken.kept[i];
        entry.lineNumber = lineNumber(entry.lineNumber);
        for (ReportEntry& report : entry.reports) {
            report.lineNumber = lineNumber(report.lineNumber);
        }
        entries.push_back(std::move(entry));
    }
    for (auto back = skippedFromEnd.rbegin(); back != skippedFromEnd.rend(); ++back) {
        skipped.push_back(lineNumber(*back));
    }
    return entries;
}

} // namespace

namespace {

// The file at `path` open for reading, and its size; nullopt for a missing file.
std::optional<std::pair<FileDescriptor, off_t>> openForReading(const std::string& path) {
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw failure(errno, path);
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw failure(errno, path);
    }
    return std::pair{std::move(descriptor), status.st_size};
}

} // namespace

std::vector<HistoryEntry> readSentLog(const std::string& path, const HistoryQuery& query,
                                      std::vector<std::size_t>& skipped) {
    const auto file = openForReading(path);
    if (!file || file->second == 0) {
        return {};
    }
    const int descriptor = file->first.get();
    if (query.last == 0) {
        return readForward(path, query, skipped);
    }
    return readBackward(descriptor, file->second, query, std::nullopt, skipped, path);
}

std::vector<HistoryEntry> readSentLogSince(const std::string& path, std::chrono::sys_seconds since,
                                           std::vector<std::size_t>& skipped) {
    const auto file = openForReading(path);
    if (!file || file->second == 0) {
        return {};
    }
    return readBackward(file->first.get(), file->second, {}, since, skipped, path);
}

std::uint64_t
scanSentLog(const std::string& path,
            const std::function<void(std::size_t number, std::string_view line)>& each,
            std::uint64_t upTo) {
    const FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor) {
        if (errno == ENOENT) {
            return 0;
        }
        throw failure(errno, path);
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw failure(errno, path);
    }
    const auto size = static_cast<off_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), upTo));
    std::vector<char> block(kBlock);
    std::string line;
    std::size_t number = 1;
    for (off_t offset = 0; offset < size;) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(size - offset, kBlock));
        readAt(descriptor.get(), block.data(), length, offset, path);
        offset += static_cast<off_t>(length);
        std::string_view rest(block.data(), length);
        for (std::size_t end = rest.find('\n'); end != std::string_view::npos;
             end = rest.find('\n')) {
            if (line.empty()) {
                each(number++, rest.substr(0, end));
            } else {
                line.append(rest.substr(0, end));
                each(number++, line);
                line.clear();
            }
            rest.remove_prefix(end + 1);
        }
        line.append(rest);
    }
    if (!line.empty()) {
        each(number, line);
    }
    return static_cast<std::uint64_t>(size);
}

std::optional<std::string> attemptKey(const SentRecord& record) {
    if (!record.run || !record.request) {
        return std::nullopt;
    }
    return *record.run + "/" + std::to_string(*record.request);
}

} // namespace telvoro
