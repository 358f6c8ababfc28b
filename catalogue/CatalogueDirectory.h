#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The directory of the running executable, ending in "/".
[[nodiscard]] std::string programDirectory();

// What the catalogue search sees of the running program.
struct SearchPlaces {
    // The directory of the running executable, ending in "/".
    std::string programDirectory;
    // Where an install puts the executable, ending in "/".
    std::string installedProgramDirectory;
    // The value of an environment variable, nullopt when it is not set.
    std::function<std::optional<std::string>(const char* name)> environment;
};

// The running program's places: programDirectory(), the install's bin directory that the
// build was configured with, and the process's environment.
[[nodiscard]] SearchPlaces systemPlaces();

// The user's own catalogue directory, ending in "/": "$XDG_CONFIG_HOME/telvoro/", or
// "$HOME/.config/telvoro/" when XDG_CONFIG_HOME is unset, empty or relative; nullopt when
// neither gives an absolute path.
[[nodiscard]] std::optional<std::string> userCatalogueDirectory(const SearchPlaces& places);

// The directories that may hold the catalogues, each ending in "/", in the order searched:
// the program directory, the user's own (userCatalogueDirectory), then each absolute entry
// of XDG_CONFIG_DIRS (":"-separated; "/etc/xdg" when it is unset or empty) + "/telvoro/".
// Empty and relative entries are left out, as the XDG Base Directory rules ask.
[[nodiscard]] std::vector<std::string> catalogueSearchPath(const SearchPlaces& places);

// Where both catalogues are read from: the first directory of catalogueSearchPath that holds
// opsoses.ini or gates.ini as a file, under a name catalogueFileName() accepts (a directory
// of either name does not count). When none does, the directory whose files the
// missing-file messages name: the program directory,
// except for an installed program (its executable in installedProgramDirectory), whose user
// would put the files into userCatalogueDirectory, when there is one.
[[nodiscard]] std::string findCatalogueDirectory(const SearchPlaces& places);

// The catalogue directory as either program takes it: `given` (its --catalogues DIR) alone,
// with a "/" added when it lacks one (an empty `given` stays empty: the working directory);
// without it, findCatalogueDirectory.
[[nodiscard]] std::string catalogueDirectory(const std::optional<std::string>& given,
                                             const SearchPlaces& places);

// The file that a catalogue's value names (a gate's `cafile`) as a path of the file system:
// the value's Windows-1251 in UTF-8, read in `directory` (the catalogues', ending in its
// separator) when it is relative. Empty for an empty value.
[[nodiscard]] std::string catalogueValuePath(std::string_view directory, std::string_view value);

} // namespace telvoro
