/*
 * Opens the list on construction and flushes after each recipient. add() does not test the stream
 * itself: a failed write leaves the stream in a failed state, which close() then finds and raises.
 */
#include "cli/FailedList.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace telvoro::cli {
namespace {

[[noreturn]] void cannotWrite(const std::string& path) {
    throw std::runtime_error("Can't write " + path + ": " + std::strerror(errno));
}

} // namespace

FailedList::FailedList(std::string path)
    : m_path(std::move(path)), m_file(m_path, std::ios::binary | std::ios::trunc) {
    if (!m_file) {
        cannotWrite(m_path);
    }
}

void FailedList::add(const Recipient& recipient) {
    m_file << recipientLine(recipient) << std::flush;
}

void FailedList::close() {
    m_file.close();
    if (!m_file) {
        cannotWrite(m_path);
    }
}

} // namespace telvoro::cli
