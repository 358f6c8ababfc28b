#include "BoxCloser.h"
#include "TempDirectory.h"
#include "ui/Application.h"
#include "ui/Program.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

// Each case runs the whole program in a child process and checks how that process ends:
// once the main loop has ended, Qt runs no further loop in the process.
namespace telvoro::testing {
namespace {

// The catalogue files of a run; each name given gets a small valid file.
class Catalogues {
public:
    explicit Catalogues(std::initializer_list<const char*> present) {
        for (const char* name : present) {
            m_directory.write(name, "[Something]\r\nhost=127.0.0.1\r\n");
        }
    }
    [[nodiscard]] std::string directory() const { return m_directory.withSeparator(); }

private:
    TempDirectory m_directory;
};

// The program as main runs it, with `during` queued for its first moment in a loop; prints
// what message boxes showed, then "ended", and exits with the program's exit code. A run
// that hangs exits with 3 after ten seconds.
[[noreturn]] void runAndExit(const std::string& directory, std::function<void()> during = {}) {
    QTimer::singleShot(10000, [] {
        std::fputs("hung\n", stderr);
        std::_Exit(3);
    });
    if (during) {
        QTimer::singleShot(0, during);
    }
    BoxCloser closer;
    const int code = runProgram(Application::instance(), directory);
    for (const CaughtBox& box : closer.boxes()) {
        std::fprintf(stderr, "box [%s] [%s] icon %d, %d buttons\n", qPrintable(box.title),
                     qPrintable(box.text), static_cast<int>(box.icon),
                     static_cast<int>(box.buttons));
    }
    std::fputs("ended\n", stderr);
    std::exit(code);
}

TEST(Startup, AMissingCatalogueShowsItsMessageAndEndsTheProgramWithExitCode0) {
    const Catalogues catalogues{"gates.ini"};
    EXPECT_EXIT(runAndExit(catalogues.directory()), ::testing::ExitedWithCode(0),
                "box \\[ui_tests\\] \\[ERROR! File: /[^]]*/opsoses\\.ini not found\\] "
                "icon 0, 1 buttons\nended\n");
}

TEST(Startup, BothCataloguesMissingShowTwoMessagesInOrderAndEndTheProgram) {
    const Catalogues catalogues{};
    EXPECT_EXIT(runAndExit(catalogues.directory()), ::testing::ExitedWithCode(0),
                "box [^\n]*/opsoses\\.ini not found[^\n]*\n"
                "box [^\n]*/gates\\.ini not found[^\n]*\nended\n");
}

TEST(Startup, ClosingTheMainWindowEndsTheProgramWithExitCode0) {
    const Catalogues catalogues{"opsoses.ini", "gates.ini"};
    const auto closeWindow = [] {
        std::fprintf(stderr, "shown %d\n", Form1->isVisible() ? 1 : 0);
        Form1->close();
    };
    EXPECT_EXIT(runAndExit(catalogues.directory(), closeWindow), ::testing::ExitedWithCode(0),
                "shown 1\nended\n");
}

TEST(Startup, AnEndingRequestIssuedInsideAModalBoxEndsTheMainLoopToo) {
    const Catalogues catalogues{"opsoses.ini", "gates.ini"};
    const auto openAboutAndEndInside = [] {
        QTimer::singleShot(50, [] { Application::instance().requestEnd(); });
        Form1->Label4DblClick();
        std::fputs("box closed\n", stderr);
    };
    EXPECT_EXIT(runAndExit(catalogues.directory(), openAboutAndEndInside),
                ::testing::ExitedWithCode(0), "box closed\nended\n");
}

TEST(Startup, TheAboutBoxIsMadeAtItsFirstOpeningAndKeptForTheNext) {
    const Catalogues catalogues{"opsoses.ini", "gates.ini"};
    const auto openAboutTwice = [] {
        std::fprintf(stderr, "before %d\n", AboutBox != nullptr ? 1 : 0);
        const auto openAndClose = [] {
            QTimer::singleShot(50, [] { AboutBox->accept(); });
            Form1->Label4DblClick();
        };
        openAndClose();
        const TAboutBox* const first = AboutBox;
        openAndClose();
        std::fprintf(stderr, "after %d, the same %d\n", first != nullptr ? 1 : 0,
                     AboutBox == first ? 1 : 0);
        Form1->close();
    };
    EXPECT_EXIT(runAndExit(catalogues.directory(), openAboutTwice), ::testing::ExitedWithCode(0),
                "before 0\nafter 1, the same 1\nended\n");
}

} // namespace
} // namespace telvoro::testing
