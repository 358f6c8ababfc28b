#include "catalogue/CatalogueDirectory.h"
#include "connection/TlsSession.h"
#include "secrets/Keyring.h"
#include "telvoro/BuildInfo.h"
#include "ui/Application.h"
#include "ui/Program.h"
#include "ui/ProgramArguments.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr int kUsageStatus = 2;

// Answers --help, --version and a usage error; nullopt when the program is to run.
std::optional<int> answered(const telvoro::ProgramArguments& arguments) {
    using Action = telvoro::ProgramArguments::Action;
    const QStringList all = QCoreApplication::arguments();
    switch (arguments.action) {
    case Action::Run:
        return std::nullopt;
    case Action::Help:
        std::fputs(qPrintable(telvoro::programUsage(all)), stdout);
        return 0;
    case Action::Version:
        std::printf("telvoro %.*s\n", static_cast<int>(telvoro::kVersion.size()),
                    telvoro::kVersion.data());
        return 0;
    case Action::Usage:
        std::fprintf(stderr, "telvoro: %s\n%s", qPrintable(arguments.error),
                     qPrintable(telvoro::programUsage(all)));
        return kUsageStatus;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display. Qt's own options (-platform, -style ...)
    // are known only once the application object has taken them; whatever this first reading
    // does not answer is read again then. A start from the menu has no arguments, and spares
    // itself the first application object.
    if (argc > 1) {
        const QCoreApplication core(argc, argv);
        const auto arguments = telvoro::readProgramArguments(QCoreApplication::arguments());
        if (arguments.action == telvoro::ProgramArguments::Action::Help ||
            arguments.action == telvoro::ProgramArguments::Action::Version) {
            return *answered(arguments);
        }
    }
    telvoro::Application app(argc, argv);
    const auto arguments = telvoro::readProgramArguments(QCoreApplication::arguments());
    if (const auto status = answered(arguments)) {
        return *status;
    }
    // the modules an install puts beside the program, and no others
    telvoro::setTlsModulePath(telvoro::programDirectory() +
                              std::string(telvoro::kTlsModuleFromPrograms));
    telvoro::setKeyringModulePath(telvoro::programDirectory() +
                                  std::string(telvoro::kKeyringModuleFromPrograms));
    return telvoro::runProgram(
        app, telvoro::catalogueDirectory(arguments.catalogues, telvoro::systemPlaces()));
}
