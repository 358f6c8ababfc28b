#include "catalogue/CatalogueFiles.h"

#include "base/TextBytes.h"

#include <filesystem>
#include <system_error>

namespace telvoro {
namespace {

bool isFile(const std::filesystem::path& path) {
    // With an error code, a failed status query counts as no file instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::optional<std::string> catalogueFileName(std::string_view directory, std::string_view file) {
    const std::filesystem::path folder(directory.empty() ? "." : directory);
    if (isFile(folder / file)) {
        return std::string(file);
    }
    std::optional<std::string> found;
    std::error_code error;
    // A folder that cannot be opened yields no entries, so the result is nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Directory order is unspecified, so the smallest name wins: GATES.INI beats Gates.ini,
        // since "A" sorts before "a".
        if (equalsIgnoringAsciiCase(name, file) && (!found || name < *found) &&
            isFile(entry.path())) {
            found = name;
        }
    }
    return found;
}

std::string missingFileMessage(std::string_view directory, std::string_view file) {
    std::string message = "ERROR! File: ";
    message.append(directory).append(file).append(" not found");
    return message;
}

std::string unreadableFileMessage(std::string_view path, std::string_view reason) {
    std::string message = "ERROR! File: ";
    message.append(path).append(" cannot be read: ").append(reason);
    return message;
}

} // namespace telvoro
