#pragma once

#include <QProcess>
#include <functional>
#include <memory>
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
    // The child leads a session of its own, without the terminal that the tests may have.
    bool withoutTerminal = false;
};

// `program` with `args`, exactly the bytes given, `input` on its standard input, running
// while the test goes on, as for a signal in the middle of its work. A child that cannot
// become `program.user` exits with 126. Killed with the object when still running.
class RunningCli {
public:
    RunningCli(const std::vector<std::string>& args, std::string_view input = {},
               const CliProgram& program = {});
    ~RunningCli();
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Reads what the program writes until `condition` holds, at most `timeoutMs`; whether it
    // held.
    bool readUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Sends the program `signal` (SIGINT, SIGTERM).
    void signal(int signal);
    // Waits for the program's end, at most 60 s, then kills it.
    [[nodiscard]] CliResult wait();

private:
    std::vector<std::string> m_words;
    std::vector<std::string> m_variables;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
    std::unique_ptr<QProcess> m_process;
    CliResult m_result;
};

// Runs `program` as RunningCli does and waits for it (at most 60 s, then kills it).
[[nodiscard]] CliResult runCli(const std::vector<std::string>& args, std::string_view input = {},
                               const CliProgram& program = {});

} // namespace telvoro::testing
