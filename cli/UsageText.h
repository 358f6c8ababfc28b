#pragma once

#include <string>

namespace telvoro::cli {

// The text that --help prints: the usage line, one line for each command and each option of
// cli/OptionTable.h and each exit status of cli/ExitStatus.h, the code pages of the
// converter's table, and where the manual pages are. The full description lives in
// telvoro-cli(1).
[[nodiscard]] std::string usageText();

} // namespace telvoro::cli
