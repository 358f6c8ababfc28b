#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two catalogue files: their names, the name under which a directory holds each, and
// the words for one that is not there or cannot be read.
namespace telvoro {

inline constexpr std::string_view kOperatorCatalogueFile = "opsoses.ini";
inline constexpr std::string_view kGatewayCatalogueFile = "gates.ini";

// The name under which `directory` (empty: the working directory) holds the catalogue
// `file`: `file` itself when a regular file bears it, or else the first in byte order of the
// regular files whose names equal it without regard to ASCII letter case, as a Windows
// installation may write OPSOSES.INI or Gates.ini; nullopt when there is none. A directory
// of the name does not count.
[[nodiscard]] std::optional<std::string> catalogueFileName(std::string_view directory,
                                                           std::string_view file);

// "ERROR! File: " + directory + file name + " not found"; `directory` ends in its separator.
[[nodiscard]] std::string missingFileMessage(std::string_view directory, std::string_view file);

// "ERROR! File: " + path + " cannot be read: " + reason, the system's text for the error
// ("Permission denied").
[[nodiscard]] std::string unreadableFileMessage(std::string_view path, std::string_view reason);

} // namespace telvoro
