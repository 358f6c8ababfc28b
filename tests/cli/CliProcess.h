#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace telvoro::testing {

struct CliResult {
    int status = -1; // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// How runCli starts the program: the built telvoro-cli unless told, as the user running the
// tests unless told.
struct CliProgram {
    std::string path = TELVORO_CLI;
    // When set, the child becomes this user (and its group) before it runs the program: a
    // test run as root reads every file, so it checks what a user sees as `nobody`.
    std::optional<uid_t> user;
    gid_t group = 0;
    // Changes to the test's own environment: a value sets the variable, nullopt unsets it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// Runs `program` with `args`, exactly the bytes given, `input` on its standard input, and
// waits for it (at most 60 s, then kills it). A child that cannot become `program.user`
// exits with 126.
[[nodiscard]] CliResult runCli(const std::vector<std::string>& args, std::string_view input = {},
                               const CliProgram& program = {});

} // namespace telvoro::testing
