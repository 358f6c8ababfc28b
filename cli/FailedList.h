#pragma once

#include "batch/RecipientList.h"

#include <fstream>
#include <string>

namespace telvoro::cli {

// The file of --failed: the numbers that failed or were never started, one line each as
// recipientLine() writes it, ready for another send's --phones. Written as they come, so
// that what a run got to is there however it ends.
class FailedList {
public:
    // Creates or empties the file. Raises std::runtime_error("Can't write PATH: REASON").
    explicit FailedList(std::string path);

    void add(const Recipient& recipient);
    // Raises std::runtime_error("Can't write PATH: REASON") when a line did not reach the
    // file.
    void close();

private:
    std::string m_path;
    std::ofstream m_file;
};

} // namespace telvoro::cli
