#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace telvoro::cli {

// The stop list that a send or `stop` keeps: `given` (--stoplist FILE) when given, else the
// user's own (stopListPath()). Raises std::runtime_error("No stop list: neither
// XDG_CONFIG_HOME nor HOME is an absolute path; give --stoplist FILE") when there is none.
[[nodiscard]] std::string stopListFile(const std::optional<std::string>& given);

// `stop`: add prints "NUMBER: added to the stop list" (or "...: on the stop list already"),
// remove "NUMBER: taken off the stop list" (or "...: not on the stop list"), list every
// number of the file as written, one a line; numbers as escapedBytes() writes them. Raises
// "NUMBER holds no digit, so no number of a list is it" for add and remove of such a
// NUMBER, and what stopListFile(), addToStopList() and removeFromStopList() raise.
void keepStopList(const Stop& stop, std::ostream& out);

} // namespace telvoro::cli
