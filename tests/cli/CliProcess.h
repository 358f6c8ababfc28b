#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telvoro::testing {

struct CliResult {
    int status = -1; // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs the built telvoro-cli with `args`, exactly the bytes given, `input` on its standard
// input, and waits for it (at most 60 s, then kills it).
[[nodiscard]] CliResult runCli(const std::vector<std::string>& args, std::string_view input = {});

} // namespace telvoro::testing
