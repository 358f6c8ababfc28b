#include "catalogue/CatalogueDirectory.h"
#include "telvoro/BuildInfo.h"
#include "ui/Application.h"
#include "ui/Program.h"
#include "ui/ProgramArguments.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

// What a text that the program writes to standard output came to: a full disk or a closed
// pipe is a failure, as it is for telvoro-cli.
int flushedOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Can't write to standard output\n", stderr);
        return kFailureStatus;
    }
    return 0;
}

// Answers --help, --version and a usage error; nullopt when the program is to run.
std::optional<int> answered(const telvoro::ProgramArguments& arguments) {
    using Action = telvoro::ProgramArguments::Action;
    switch (arguments.action) {
    case Action::Run:
        return std::nullopt;
    case Action::Help:
        std::fputs(qPrintable(telvoro::programUsage(QCoreApplication::arguments())), stdout);
        return flushedOutput();
    case Action::Version:
        std::printf("telvoro %.*s\n", static_cast<int>(telvoro::kVersion.size()),
                    telvoro::kVersion.data());
        return flushedOutput();
    case Action::Usage:
        // in telvoro-cli's words
        std::fprintf(stderr, "telvoro: %s\nTry 'telvoro --help' for more information.\n",
                     qPrintable(arguments.error));
        return kUsageStatus;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Every answer to the arguments comes before the window's application object, so that
    // none needs a display; Qt's own options (-platform, -style ...) are known to the reading
    // and left to that object. A start from the menu has no arguments, and spares itself the
    // first, display-free application object.
    std::optional<std::string> catalogues;
    if (argc > 1) {
        const QCoreApplication core(argc, argv);
        const auto arguments = telvoro::readProgramArguments(QCoreApplication::arguments());
        if (const auto status = answered(arguments)) {
            return *status;
        }
        catalogues = arguments.catalogues;
    }
    telvoro::Application app(argc, argv);
    return telvoro::runProgram(app,
                               telvoro::catalogueDirectory(catalogues, telvoro::systemPlaces()));
}
