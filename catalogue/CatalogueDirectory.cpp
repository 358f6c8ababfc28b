/*
 * Chooses the directory the catalogue files are read from, and resolves paths written as catalogue
 * values against it. A directory given by the caller wins; otherwise the program's own directory,
 * the user's and the system-wide ones are tried in that order, and the first that holds either
 * catalogue file is taken. Environment lookups and the program's directories come in through
 * SearchPlaces, so the search can run on substituted values. Directories are joined to names by
 * plain concatenation, which is why the ones built here end in a slash.
 */
#include "catalogue/CatalogueDirectory.h"

#include "catalogue/CatalogueFiles.h"
#include "cyrcoder/Windows1251.h"
#include "telvoro/BuildInfo.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace telvoro {
namespace {

// The XDG Base Directory rules take only absolute paths; any other value counts as unset.
bool isAbsolute(std::string_view path) {
    return path.starts_with('/');
}

std::string withSeparator(std::string path) {
    if (!path.ends_with('/')) {
        path += '/';
    }
    return path;
}

// Under any name the loader would read it by: OPSOSES.INI counts as opsoses.ini.
bool holdsCatalogue(const std::string& directory) {
    return catalogueFileName(directory, kOperatorCatalogueFile) ||
           catalogueFileName(directory, kGatewayCatalogueFile);
}

// One directory reached under two names (/bin and /usr/bin on a merged /usr) is the same.
bool sameDirectory(const std::string& a, const std::string& b) {
    std::error_code error;
    // With the error argument, a path that does not exist gives false instead of an exception.
    return a == b || std::filesystem::equivalent(a, b, error);
}

} // namespace

std::string programDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return executable.parent_path().string() + "/";
}

SearchPlaces systemPlaces() {
    return {programDirectory(), std::string(kInstalledProgramDirectory),
            [](const char* name) -> std::optional<std::string> {
                // A null pointer must not reach std::string, and a variable set to nothing stays
                // distinct from an unset one here.
                const char* value = std::getenv(name);
                if (value == nullptr) {
                    return std::nullopt;
                }
                return value;
            }};
}

std::optional<std::string> userCatalogueDirectory(const SearchPlaces& places) {
    if (const auto configHome = places.environment("XDG_CONFIG_HOME");
        configHome && isAbsolute(*configHome)) {
        return withSeparator(*configHome) + "telvoro/";
    }
    if (const auto home = places.environment("HOME"); home && isAbsolute(*home)) {
        return withSeparator(*home) + ".config/telvoro/";
    }
    return std::nullopt;
}

std::vector<std::string> catalogueSearchPath(const SearchPlaces& places) {
    std::vector<std::string> path{places.programDirectory};
    if (auto user = userCatalogueDirectory(places)) {
        path.push_back(std::move(*user));
    }
    std::string configDirs = places.environment("XDG_CONFIG_DIRS").value_or("");
    if (configDirs.empty()) {
        configDirs = "/etc/xdg";
    }
    // "/etc/xdg:conf:/opt" adds /etc/xdg/telvoro/ and /opt/telvoro/; the relative "conf" is
    // skipped. At the last entry find() gives npos, so substr() takes all that is left and the
    // loop ends.
    std::string_view rest = configDirs;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (isAbsolute(entry)) {
            path.push_back(withSeparator(std::string(entry)) + "telvoro/");
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return path;
}

std::string findCatalogueDirectory(const SearchPlaces& places) {
    for (const std::string& directory : catalogueSearchPath(places)) {
        if (holdsCatalogue(directory)) {
            return directory;
        }
    }
    // No catalogue was found: an installed program answers with the user's directory, which need
    // not exist yet, and any other with its own.
    if (sameDirectory(places.programDirectory, places.installedProgramDirectory)) {
        if (auto user = userCatalogueDirectory(places)) {
            return std::move(*user);
        }
    }
    return places.programDirectory;
}

std::string catalogueDirectory(const std::optional<std::string>& given,
                               const SearchPlaces& places) {
    if (!given) {
        return findCatalogueDirectory(places);
    }
    // Empty stays empty, as withSeparator() would turn it into "/", the root.
    if (given->empty()) {
        return *given;
    }
    return withSeparator(*given);
}

std::string catalogueValuePath(std::string_view directory, std::string_view value) {
    std::string path = fromWindows1251(value);
    // An empty value stays empty rather than becoming the directory itself.
    if (!path.empty() && !isAbsolute(path)) {
        path.insert(0, directory);
    }
    return path;
}

} // namespace telvoro
