/*
 * Reads, searches, extends and rewrites a text file of numbers. Reading runs through linesOf() and
 * numberOfLine(), so a search, an addition and a removal agree on which lines hold a number, and
 * numberKey() then decides which numbers are equal. An addition appends to the file in place,
 * while a removal writes the lines it keeps to a second file and renames that over the first. A
 * list that cannot be read or written ends in cannot(), which raises with the system's reason.
 */
#include "stoplist/StopList.h"

#include "base/TextBytes.h"
#include "numbers/NumberKey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace telvoro {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void cannot(const char* what, const std::string& path, int error) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

// The number of one line of the file; empty for a blank line or a comment.
[[nodiscard]] std::string_view numberOfLine(std::string_view line, bool first) noexcept {
    // The mark goes before the test for "#": with its three bytes in front, a comment on the first
    // line would pass for a number.
    if (first && line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    const std::string_view content = withoutBlanks(line);
    return content.starts_with('#') ? std::string_view() : content;
}

// Every line of the file at `path`, without its line end; none for a missing file.
[[nodiscard]] std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Relies on the errno that the failed open left: ENOENT means an empty list, while a
        // refusal such as EACCES raises.
        if (errno == ENOENT) {
            return {};
        }
        cannot("Can't read", path, errno);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(std::move(line));
    }
    // The loop also ends on a read error, and a list cut short there must not pass for the whole
    // one.
    if (in.bad()) {
        cannot("Can't read", path, errno);
    }
    return lines;
}

// Makes every missing directory of `directory`, each with mode 0700.
void makeDirectories(const std::filesystem::path& directory, const std::string& path) {
    std::error_code ignored;
    if (directory.empty() || std::filesystem::exists(directory, ignored)) {
        return;
    }
    // Parents first, as mkdir() makes one level. EEXIST below is no failure: another process may
    // have made the directory since the check.
    makeDirectories(directory.parent_path(), path);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        cannot("Can't write", path, errno);
    }
}

// Writes `bytes` whole to `descriptor`.
void writeAll(int descriptor, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes sets no errno, and taking it for progress would loop forever.
        if (written <= 0) {
            cannot("Can't write", path, written < 0 ? errno : ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::optional<std::string>
stopListPath(const std::function<std::optional<std::string>(const char*)>& environment) {
    const auto absolute = [](const std::optional<std::string>& path) {
        return path && path->starts_with('/');
    };
    if (const auto config = environment("XDG_CONFIG_HOME"); absolute(config)) {
        return *config + "/telvoro/stoplist";
    }
    if (const auto home = environment("HOME"); absolute(home)) {
        return *home + "/.config/telvoro/stoplist";
    }
    return std::nullopt;
}

StopList StopList::read(const std::string& path) {
    StopList list;
    list.m_numbers = stopListNumbers(path);
    return list;
}

// A const call may fill m_keys, so threads that share a list need a lock around it.
bool StopList::contains(std::string_view number, std::string_view region) const {
    if (m_numbers.empty()) {
        return false; // most runs have no stop list: no key to make for each number
    }
    auto keys = m_keys.find(region);
    if (keys == m_keys.end()) {
        keys = m_keys.emplace(std::string(region), std::unordered_set<std::string>()).first;
        for (const std::string& listed : m_numbers) {
            keys->second.insert(numberKey(listed, region));
        }
    }
    return keys->second.contains(numberKey(number, region));
}

std::vector<std::string> stopListNumbers(const std::string& path) {
    std::vector<std::string> numbers;
    bool first = true;
    for (const std::string& line : linesOf(path)) {
        if (const std::string_view number = numberOfLine(line, first); !number.empty()) {
            numbers.emplace_back(number);
        }
        // Cleared after a blank line or a comment too, since a byte-order mark counts at the very
        // start of the file.
        first = false;
    }
    return numbers;
}

bool addToStopList(const std::string& path, std::string_view number) {
    if (StopList::read(path).contains(number)) {
        return false;
    }
    makeDirectories(std::filesystem::path(path).parent_path(), path);
    // O_RDWR because the last byte is read back below; O_APPEND puts the bytes at the file's end
    // as it is at the time of the write.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        cannot("Can't write", path, errno);
    }
    // a last line without its line end is ended first, so that the number stands alone
    struct stat status {};
    // Starts as a line end, so that an empty file, or one whose last byte cannot be read, gets no
    // extra one.
    char last = '\n';
    const bool unended = ::fstat(descriptor, &status) == 0 && status.st_size > 0 &&
                         ::pread(descriptor, &last, 1, status.st_size - 1) == 1 && last != '\n';
    const std::string line = (unended ? "\n" : "") + std::string(number) + "\n";
    try {
        writeAll(descriptor, line, path);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    // A file system may report a failed write as late as close().
    if (::close(descriptor) != 0) {
        cannot("Can't write", path, errno);
    }
    return true;
}

std::size_t removeFromStopList(const std::string& path, std::string_view number) {
    const std::string key = numberKey(number);
    std::string kept;
    std::size_t removed = 0;
    bool first = true;
    for (const std::string& line : linesOf(path)) {
        const std::string_view listed = numberOfLine(line, first);
        first = false;
        if (!listed.empty() && numberKey(listed) == key) {
            ++removed;
            continue;
        }
        // A last line without a line end gains one here.
        kept.append(line).append("\n");
    }
    if (removed == 0) {
        return 0;
    }
    // Beside the list, as rename() cannot cross file systems.
    const std::string temporary = path + ".new";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        cannot("Can't write", path, errno);
    }
    try {
        writeAll(descriptor, kept, path);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(descriptor) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved before unlink() can overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        cannot("Can't write", path, error);
    }
    return removed;
}

} // namespace telvoro
