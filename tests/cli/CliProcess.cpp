/*
 * Runs a program for the tests with exact argument bytes and a chosen environment, user and
 * session, and collects what it writes. The constructor builds the argument and environment arrays
 * in the parent, and the child, forked by QProcess with its streams in place, only switches
 * identity and calls execve. readUntil and wait append to the same result, so output read while
 * the test goes on is still in the final one. runCli is the short form for a program that needs no
 * attention while it runs.
 */
#include "CliProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>
#include <algorithm>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

namespace telvoro::testing {

RunningCli::RunningCli(const std::vector<std::string>& args, std::string_view input,
                       const CliProgram& program)
    : m_words{program.path}, m_process(std::make_unique<QProcess>()) {
    // QProcess carries arguments as text, in which bytes that are no UTF-8 do not survive;
    // the child runs the program itself with the exact bytes, once QProcess has set up its
    // streams.
    m_words.insert(m_words.end(), args.begin(), args.end());
    // The pointers are taken only once m_words is complete: adding a word later could move the
    // strings and leave them dangling.
    for (std::string& word : m_words) {
        m_argv.push_back(word.data());
    }
    m_argv.push_back(nullptr);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        // The "=" is part of the comparison, so a change to TZ drops "TZ=UTC" but keeps
        // "TZDIR=/x".
        const bool changed = std::ranges::any_of(program.environment, [&](const auto& change) {
            return entry.starts_with(change.first + "=");
        });
        if (!changed) {
            m_variables.emplace_back(entry);
        }
    }
    for (const auto& [name, value] : program.environment) {
        if (value) {
            m_variables.push_back(name + "=" + *value);
        }
    }
    for (std::string& variable : m_variables) {
        m_envp.push_back(variable.data());
    }
    m_envp.push_back(nullptr);

    m_process->setChildProcessModifier(
        [this, user = program.user, group = program.group, detach = program.withoutTerminal] {
            if (detach) {
                ::setsid();
            }
            // The groups go first, because after setuid the child no longer has the right to
            // change them.
            if (user &&
                (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*user) != 0)) {
                ::_exit(126);
            }
            ::execve(m_argv[0], m_argv.data(), m_envp.data());
        });
    m_process->start(QString::fromStdString(program.path), QStringList());
    m_process->write(input.data(), static_cast<qint64>(input.size()));
    // Lets the program see the end of its input once the bytes are written.
    m_process->closeWriteChannel();
}

RunningCli::~RunningCli() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool RunningCli::readUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning) {
            // Asked once more, as the condition may have come true just before the deadline or the
            // program's end.
            return condition();
        }
        m_process->waitForReadyRead(10);
        m_result.out += m_process->readAllStandardOutput().toStdString();
        m_result.err += m_process->readAllStandardError().toStdString();
    }
    return true;
}

void RunningCli::signal(int signal) {
    ::kill(static_cast<pid_t>(m_process->processId()), signal);
}

CliResult RunningCli::wait() {
    if (!m_process->waitForFinished(60000)) {
        m_process->kill();
        m_process->waitForFinished();
        return {};
    }
    m_result.out += m_process->readAllStandardOutput().toStdString();
    m_result.err += m_process->readAllStandardError().toStdString();
    // A program ended by a signal gives -1, which no exit code can equal.
    m_result.status = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    return m_result;
}

CliResult runCli(const std::vector<std::string>& args, std::string_view input,
                 const CliProgram& program) {
    RunningCli running(args, input, program);
    return running.wait();
}

} // namespace telvoro::testing
