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
        {{"--verbose"}, Action::Usage, std::nullopt, "Unknown option 'verbose'."},
        {{"-v"}, Action::Usage, std::nullopt, "Unknown option 'v'."},
        {{"gates.ini"}, Action::Usage, std::nullopt, "Unexpected argument 'gates.ini'."},
        {{"--catalogues"}, Action::Usage, std::nullopt, "Missing value after '--catalogues'."},
        {{"--catalogues", "a", "--catalogues", "b"},
         Action::Usage,
         std::nullopt,
         "Option 'catalogues' given twice."},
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

Finished runWindowProgram(const QStringList& arguments) {
    QProcess process;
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

    // Qt's own options are its own; an option of nobody's is a usage error
    const Finished wrong = runWindowProgram({"-platform", "offscreen", "--bogus"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("telvoro: Unknown option 'bogus'.\nUsage: "))
        << wrong.err.data();
    EXPECT_EQ(wrong.out, "");
}

} // namespace
} // namespace telvoro::testing
