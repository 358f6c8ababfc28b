/*
 * Reads a file of certificate authorities whole into memory, with a bound on its size. readCaFile
 * opens first and judges the open descriptor, so a path swapped meanwhile can't change what was
 * checked. A wrong kind or size ends in CaFileError, a failed system call in AuthoritiesError.
 */
#include "tls/CaFile.h"

#include "answer/AttemptFailure.h"
#include "base/FileDescriptor.h"
#include "tls/TlsSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvoro {
namespace {

// Only a regular file should reach the default, where its size is the reason for refusal.
[[nodiscard]] std::string kindOf(const struct stat& status) {
    switch (status.st_mode & S_IFMT) {
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFDIR:
        return "a directory";
    case S_IFSOCK:
        return "a socket";
    default:
        return std::string("a file of ").append(std::to_string(status.st_size)).append(" bytes");
    }
}

[[noreturn]] void unreadable(const std::string& path, int error) {
    throw AuthoritiesError(path, std::strerror(error));
}

} // namespace

CaFileError::CaFileError(const std::string& path, std::string what)
    : std::runtime_error(failureText({Failure::Kind::caFile, {}, 0, path}, {}, 0)),
      m_found(std::move(what)) {}

std::string readCaFile(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        unreadable(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        unreadable(path, errno);
    }
    if (!S_ISREG(status.st_mode) || status.st_size > static_cast<off_t>(kCaFileLimit)) {
        throw CaFileError(path, kindOf(status));
    }
    // a byte more than fstat counted, so that a file that has grown since shows it
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // For 100 bytes the buffer holds 101: the first read gives 100, the second 0, which is the
        // end.
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n == 0) {
            break;
        }
        if (n < 0 && errno != EINTR) {
            unreadable(path, errno);
        }
        // An interrupted read adds nothing and is tried again.
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
        if (got > kCaFileLimit) {
            throw CaFileError(path, std::string("a file of more than ")
                                        .append(std::to_string(kCaFileLimit))
                                        .append(" bytes"));
        }
        // A full buffer must grow, since a read of zero bytes would look like the end. One byte
        // past the limit is enough to show an excess.
        if (got == bytes.size()) {
            bytes.resize(std::min(2 * bytes.size(), kCaFileLimit + 1));
        }
    }
    bytes.resize(got);
    return bytes;
}

} // namespace telvoro
