#pragma once

#include <unistd.h>
#include <utility>

namespace telvoro {

// A file descriptor that this object alone owns and closes, once. Move-only.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int descriptor) noexcept : m_descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    // The descriptor, or -1 when none is held.
    [[nodiscard]] int get() const noexcept { return m_descriptor; }
    [[nodiscard]] explicit operator bool() const noexcept { return m_descriptor >= 0; }

    // Gives up the descriptor to a new owner, which closes it, without closing it; -1 when
    // none is held.
    [[nodiscard]] int release() noexcept { return std::exchange(m_descriptor, -1); }

    // Closes the descriptor held, if any.
    void reset() noexcept {
        if (m_descriptor >= 0) {
            // no retry on EINTR: Linux has released the descriptor either way, and a retry
            // could close one that another thread has just been given
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }

private:
    int m_descriptor = -1;
};

} // namespace telvoro
