#include "history/SentLog.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

SentLog::~SentLog() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

void SentLog::append(const SentRecord& record) {
    if (m_descriptor < 0) {
        if (const int error = makeDirectories(std::filesystem::path(m_path).parent_path());
            error != 0) {
            throw failure(error, m_path);
        }
        m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0) {
            throw failure(errno, m_path);
        }
    }
    const std::string line = recordLine(record);
    ssize_t written = 0;
    do {
        written = ::write(m_descriptor, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        throw failure(errno, m_path);
    }
    // a regular file takes a write whole unless the disk is full
    if (static_cast<std::size_t>(written) != line.size()) {
        throw failure(ENOSPC, m_path);
    }
}

std::vector<HistoryEntry> readSentLog(const std::string& path, const HistoryQuery& query,
                                      std::vector<std::size_t>& skipped) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) {
            return {};
        }
        throw failure(errno, path);
    }
    std::deque<HistoryEntry> kept;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (line.empty()) {
            continue;
        }
        auto record = parseRecordLine(line);
        if (!record) {
            skipped.push_back(number);
            continue;
        }
        if (query.number && record->number != *query.number) {
            continue;
        }
        kept.push_back({number, line, std::move(*record)});
        if (query.last != 0 && kept.size() > query.last) {
            kept.pop_front();
        }
    }
    if (in.bad()) {
        throw failure(errno, path);
    }
    return {std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end())};
}

} // namespace telvoro
