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
    // For Usage: the reason, one line ("Unknown option 'x'.").
    QString error;
};

// Reads the arguments after those that Qt takes itself (`arguments` as
// QCoreApplication::arguments() gives them, the program first): "-h" or "--help" gives Help,
// "--version" Version, "--catalogues DIR" sets the directory; any other argument, a missing
// value or a repeated --catalogues gives Usage.
[[nodiscard]] ProgramArguments readProgramArguments(const QStringList& arguments);

// The text that --help prints: the usage line, what the program does, and its options.
[[nodiscard]] QString programUsage(const QStringList& arguments);

} // namespace telvoro
