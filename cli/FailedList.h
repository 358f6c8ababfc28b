#pragma once

#include "batch/RecipientList.h"

#include <fstream>
#include <memory>
#include <string>

namespace telvoro::cli {

// The file of --failed: the numbers that failed or were never started, one line each as
// recipientLine() writes it, ready for another send's --phones; for a list of columns its
// header line first, then each line's cells as csvLine() writes them, so that a run of it
// keeps each number's text. Written as they come, so that what a run got to is there however
// it ends.
class FailedList {
public:
    // Creates or empties the file, and writes `header`'s line when given. Raises
    // std::runtime_error("Can't write PATH: REASON").
    explicit FailedList(std::string path, std::shared_ptr<const ListHeader> header = nullptr);

    void add(const Recipient& recipient);
    // Raises std::runtime_error("Can't write PATH: REASON") when a line did not reach the
    // file.
    void close();

private:
    std::string m_path;
    std::ofstream m_file;
    std::shared_ptr<const ListHeader> m_header;
};

} // namespace telvoro::cli
