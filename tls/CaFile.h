#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace telvoro {

// The largest file of certificate authorities that is read; a system's whole bundle is some
// 200 KB.
inline constexpr std::size_t kCaFileLimit = 1024 * 1024;

// A file of authorities that is not a regular file of at most kCaFileLimit bytes: what() is
// failureText's "cafile PATH is not a regular file of at most 1 MiB", and found() says what
// the file is instead.
class CaFileError : public std::runtime_error {
public:
    CaFileError(const std::string& path, std::string what);
    // "a FIFO", "a character device", "a directory", "a file of 113246208 bytes", ...
    [[nodiscard]] const std::string& found() const noexcept { return m_found; }

private:
    std::string m_found;
};

// The bytes of the PEM file at `path`, read only when, on the open descriptor, it is a
// regular file of at most kCaFileLimit bytes. It is opened without blocking (O_NONBLOCK), so a
// FIFO or a device is never waited for, and never read.
// Raises CaFileError for anything else, and AuthoritiesError (TlsSession.h) naming `path`,
// with the system's reason, when it cannot be opened or read ("No such file or directory",
// "Permission denied"). Reads the file system: call it away from a window's thread.
[[nodiscard]] std::string readCaFile(const std::string& path);

} // namespace telvoro
