#pragma once

#include <array>
#include <string_view>

// telvoro-cli's exit statuses, each written once: the commands return them, --help lists
// them, and tests/cli/CliManualTest.cpp holds telvoro-cli(1)'s EXIT STATUS to them.
namespace telvoro::cli {

enum class ExitStatus : int {
    success = 0,      // for send, every number's message delivered
    failure = 1,      // the command failed, check found a problem, send had one failed
    usage = 2,        // the arguments are wrong: nothing was done
    notConfirmed = 3, // send had none failed, but one or more not confirmed
    signalled = 128,  // send stopped by a signal: 128 and the signal's number
};

[[nodiscard]] constexpr int code(ExitStatus status) noexcept {
    return static_cast<int>(status);
}

struct ExitStatusRow {
    ExitStatus status;
    std::string_view code; // as --help writes it
    std::string_view help; // its line in --help
};

inline constexpr std::array kExitStatuses{
    ExitStatusRow{ExitStatus::success, "0", "success; for send, every message delivered"},
    ExitStatusRow{ExitStatus::failure, "1",
                  "failure, a problem that check found, or a message of send that failed"},
    ExitStatusRow{ExitStatus::usage, "2", "a usage error"},
    ExitStatusRow{ExitStatus::notConfirmed, "3",
                  "send had a message not confirmed or without its report, none failed"},
    ExitStatusRow{ExitStatus::signalled, "128+N", "send stopped by signal N, after its summary"},
};

} // namespace telvoro::cli
