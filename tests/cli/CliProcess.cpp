#include "CliProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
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
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    QProcess process;
    process.setChildProcessModifier([&argv, &program] {
        if (program.user && (::setgroups(0, nullptr) != 0 || ::setgid(program.group) != 0 ||
                             ::setuid(*program.user) != 0)) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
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
