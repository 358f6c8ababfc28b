#include "cli/FailedList.h"

#include "batch/CsvList.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace telvoro::cli {
namespace {

[[noreturn]] void cannotWrite(const std::string& path) {
    throw std::runtime_error("Can't write " + path + ": " + std::strerror(errno));
}

} // namespace

FailedList::FailedList(std::string path, std::shared_ptr<const ListHeader> header)
    : m_path(std::move(path)), m_file(m_path, std::ios::binary | std::ios::trunc),
      m_header(std::move(header)) {
    if (!m_file) {
        cannotWrite(m_path);
    }
    if (m_header) {
        m_file << csvLine(m_header->columns, m_header->separator) << std::flush;
    }
}

void FailedList::add(const Recipient& recipient) {
    if (!m_header) {
        m_file << recipientLine(recipient) << std::flush;
        return;
    }
    // a number of --phone has no cells: its number and name go in their columns
    std::vector<std::string> cells = recipient.cells;
    if (cells.empty()) {
        cells.resize(m_header->columns.size());
        cells[m_header->numberColumn] = recipient.number;
        if (m_header->nameColumn && recipient.name) {
            cells[*m_header->nameColumn] = *recipient.name;
        }
    }
    m_file << csvLine(cells, m_header->separator) << std::flush;
}

void FailedList::close() {
    m_file.close();
    if (!m_file) {
        cannotWrite(m_path);
    }
}

} // namespace telvoro::cli
