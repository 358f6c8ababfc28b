#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace telvoro {

// What the window program was asked to do by its arguments.
struct ProgramArguments {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    // --catalogues DIR, in the file system's bytes
    std::optional<std::string> catalogues;
    // For Usage: the reason, one line in telvoro-cli's words ("unknown option '--bogus'",
    // "option '--catalogues' needs a value", "unexpected argument 'x'", "option '--catalogues'
    // given twice").
    QString error;
};

// Reads the program's arguments (`arguments` as a QCoreApplication gives them, the program
// first), Qt's own among them: "-h" or "--help" gives Help, "--version" Version, "--catalogues
// DIR" sets the directory; Qt's options of QGuiApplication and QApplication ("-platform
// offscreen", "-style=fusion", with one dash or two) are passed over, left to the window's
// application object; any other argument, a missing value or a repeated --catalogues gives
// Usage.
[[nodiscard]] ProgramArguments readProgramArguments(const QStringList& arguments);

// The text that --help prints: the usage line, what the program does, and its options.
[[nodiscard]] QString programUsage(const QStringList& arguments);

} // namespace telvoro
