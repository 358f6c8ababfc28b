#include "ui/ProgramArguments.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace telvoro::testing {
namespace {

using Action = ProgramArguments::Action;

TEST(ProgramArguments, TakesHelpVersionAndCataloguesAndNothingElse) {
    const struct {
        QStringList arguments; // after the program
        Action action;
        std::optional<std::string> catalogues;
        QString error;
    } cases[] = {
        {{}, Action::Run, std::nullopt, {}},
        {{"--catalogues", "/etc/telvoro"}, Action::Run, "/etc/telvoro", {}},
        {{"--catalogues=Каталоги"}, Action::Run, "Каталоги", {}},
        {{"--help"}, Action::Help, std::nullopt, {}},
        {{"-h", "--catalogues", "x"}, Action::Help, "x", {}},
        {{"--version"}, Action::Version, std::nullopt, {}},
        {{"--verbose"}, Action::Usage, std::nullopt, "unknown option '--verbose'"},
        {{"-v"}, Action::Usage, std::nullopt, "unknown option '-v'"},
        {{"--bogus=1"}, Action::Usage, std::nullopt, "unknown option '--bogus'"},
        {{"gates.ini"}, Action::Usage, std::nullopt, "unexpected argument 'gates.ini'"},
        {{"--catalogues"}, Action::Usage, std::nullopt, "option '--catalogues' needs a value"},
        {{"--catalogues", "a", "--catalogues", "b"},
         Action::Usage,
         std::nullopt,
         "option '--catalogues' given twice"},
        // Qt's own, with their values, in each spelling Qt takes
        {{"-platform", "offscreen", "--catalogues", "c"}, Action::Run, "c", {}},
        {{"--platform", "offscreen"}, Action::Run, std::nullopt, {}},
        {{"-style=fusion", "-reverse", "-display", ":0", "-widgetcount"},
         Action::Run,
         std::nullopt,
         {}},
        {{"-platform"}, Action::Usage, std::nullopt, "option '-platform' needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(' ')));
        const ProgramArguments read = readProgramArguments(QStringList{"telvoro"} + c.arguments);
        EXPECT_EQ(read.action, c.action);
        EXPECT_EQ(read.error, c.error);
        if (c.action != Action::Usage) {
            EXPECT_EQ(read.catalogues, c.catalogues);
        }
    }
}

struct Finished {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program with `arguments`; `noDisplay`: with no display of any kind to open, so
// that only an answer that comes before the window's application object succeeds.
// `output`: a file that standard output goes to instead of the test.
Finished runWindowProgram(const QStringList& arguments, bool noDisplay = false,
                          const QString& output = {}) {
    QProcess process;
    if (noDisplay) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
    }
    if (!output.isEmpty()) {
        process.setStandardOutputFile(output);
    }
    process.start(QStringLiteral(TELVORO_WINDOW), arguments);
    const bool finished = process.waitForFinished(10000);
    EXPECT_TRUE(finished) << "the program kept running";
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(ProgramArguments, TheProgramAnswersWithoutOpeningItsWindow) {
    const Finished version = runWindowProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "telvoro " TELVORO_VERSION "\n");

    const Finished help = runWindowProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* named : {"--help", "--version", "--catalogues <DIR>"}) {
        EXPECT_TRUE(help.out.contains(named)) << named;
    }

    // An option of nobody's is a usage error, answered before the program needs a display:
    // with no display to open, the window's application object would abort.
    const Finished wrong = runWindowProgram({"-platform", "xcb", "--bogus"}, true);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "telvoro: unknown option '--bogus'\n"
                         "Try 'telvoro --help' for more information.\n");
    EXPECT_EQ(wrong.out, "");
    const Finished missing = runWindowProgram({"--catalogues"}, true);
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.startsWith("telvoro: option '--catalogues' needs a value\n"));

    // a version that cannot be written is a failure, as telvoro-cli's is
    const Finished full = runWindowProgram({"--version"}, true, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Can't write to standard output\n");
}

} // namespace
} // namespace telvoro::testing
