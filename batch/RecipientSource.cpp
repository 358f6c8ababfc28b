#include "batch/RecipientSource.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace telvoro {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

[[nodiscard]] std::string cannotRead(const std::string& name, int error) {
    return "Can't read " + name + ": " + std::strerror(error);
}

// Whether `descriptor` has bytes (or its end) to give at once.
[[nodiscard]] bool hasBytes(int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

RecipientSource::RecipientSource(std::vector<std::string> phones,
                                 const std::optional<std::string>& list, QObject* parent)
    : QObject(parent), m_phones(phones.begin(), phones.end()) {
    if (!list) {
        return;
    }
    m_listEnded = false;
    if (*list == "-") {
        m_name = "standard input";
        m_descriptor = STDIN_FILENO;
    } else {
        m_name = *list;
        m_opened = FileDescriptor(::open(list->c_str(), O_RDONLY | O_CLOEXEC));
        if (!m_opened) {
            throw std::runtime_error(cannotRead(m_name, errno));
        }
        m_descriptor = m_opened.get();
    }
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
        throw std::runtime_error(cannotRead(m_name, errno));
    }
    m_regular = S_ISREG(status.st_mode);
    if (m_regular) {
        m_start = std::max<off_t>(::lseek(m_descriptor, 0, SEEK_CUR), 0);
    }
    if (!m_regular) {
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &RecipientSource::becameReadable);
    }
}

// The notifier goes before the descriptor it watches.
RecipientSource::~RecipientSource() {
    delete m_notifier;
}

std::optional<Recipient> RecipientSource::next() {
    if (!m_phones.empty()) {
        Recipient recipient;
        recipient.number = std::move(m_phones.front());
        m_phones.pop_front();
        return recipient;
    }
    // a regular file never keeps the reader waiting; anything else is read once it has bytes
    while (noneReady() && !m_listEnded && (m_regular || !m_waits)) {
        if ((!m_regular && !hasBytes(m_descriptor)) || !readOnce()) {
            endList();
        }
    }
    if (noneReady()) {
        if (!m_listEnded && m_notifier != nullptr) {
            m_notifier->setEnabled(true);
        }
        return std::nullopt;
    }
    ++m_listGiven;
    return std::optional<Recipient>(std::move(m_ready[m_readyAt++]));
}

std::optional<Recipient> RecipientSource::nextWaiting() {
    if (m_phones.empty()) {
        while (noneReady() && !m_listEnded) {
            if (!readOnce()) {
                endList();
            }
        }
    }
    return next();
}

std::shared_ptr<const ListHeader> RecipientSource::header() {
    while (!m_reader.formKnown() && !m_listEnded) {
        if (!readOnce()) {
            endList();
        }
    }
    return m_reader.header();
}

bool RecipientSource::ended() const noexcept {
    return m_phones.empty() && noneReady() && m_listEnded;
}

std::optional<std::size_t> RecipientSource::count() const {
    if (m_listEnded) {
        return m_phones.size() + (m_ready.size() - m_readyAt);
    }
    if (!m_regular) {
        return std::nullopt;
    }
    // pread leaves the descriptor's position where the sends' reading has it
    ListReader counter;
    std::vector<Recipient> recipients;
    std::size_t total = 0;
    std::array<char, kReadSize> buffer;
    for (off_t offset = m_start;;) {
        const ssize_t got = ::pread(m_descriptor, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        offset += got;
        counter.feed({buffer.data(), static_cast<std::size_t>(got)}, recipients);
        total += recipients.size();
        recipients.clear();
    }
    counter.finish(recipients);
    total += recipients.size();
    return m_phones.size() + (total > m_listGiven ? total - m_listGiven : 0);
}

void RecipientSource::stopWaiting() {
    m_waits = false;
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
}

bool RecipientSource::readOnce() {
    std::array<char, kReadSize> buffer;
    ssize_t got = 0;
    do {
        got = ::read(m_descriptor, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = cannotRead(m_name, errno);
        return false;
    }
    if (got == 0) {
        return false;
    }
    m_reader.feed({buffer.data(), static_cast<std::size_t>(got)}, m_read);
    takeRead();
    return true;
}

void RecipientSource::takeRead() {
    if (noneReady()) {
        // the two trade places, and each keeps its room for the next read
        m_ready.clear();
        m_readyAt = 0;
        m_ready.swap(m_read);
        return;
    }
    std::ranges::move(m_read, std::back_inserter(m_ready));
    m_read.clear();
}

void RecipientSource::endList() {
    m_reader.finish(m_read);
    takeRead();
    m_listEnded = true;
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
}

void RecipientSource::becameReadable() {
    if (!readOnce()) {
        endList();
    }
    if (!noneReady() || m_listEnded) {
        m_notifier->setEnabled(false);
        emit readable();
    }
}

} // namespace telvoro
