/*
 * Starts a program through QProcess but replaces the child's image itself, with argument and
 * environment arrays built beforehand in the parent. QProcess still supplies the pipes, so input
 * is written, the write channel closed to signal its end, and both outputs are read once the child
 * has finished.
 */
#include "CliProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <grp.h>
#include <unistd.h>

namespace telvoro::testing {

CliResult runCli(const std::vector<std::string>& args, std::string_view input,
                 const CliProgram& program) {
    // QProcess carries arguments as text, in which bytes that are no UTF-8 do not survive;
    // the child runs the program itself with the exact bytes, once QProcess has set up its
    // streams.
    std::vector<std::string> words{program.path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, since growing the vector could move the
    // strings; variables is treated likewise below.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        // The "=" keeps a change to TZ from also matching a variable such as TZDIR. Each changed
        // variable is dropped here and added back below only if it has a value.
        const bool changed = std::ranges::any_of(program.environment, [&](const auto& change) {
            return entry.starts_with(change.first + "=");
        });
        if (!changed) {
            variables.emplace_back(entry);
        }
    }
    for (const auto& [name, value] : program.environment) {
        if (value) {
            variables.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    QProcess process;
    process.setChildProcessModifier([&argv, &envp, &program] {
        // The user is changed last, because after setuid the child may no longer drop its groups.
        if (program.user && (::setgroups(0, nullptr) != 0 || ::setgid(program.group) != 0 ||
                             ::setuid(*program.user) != 0)) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
    });
    process.start(QString::fromStdString(program.path), QStringList());
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    CliResult result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace telvoro::testing
