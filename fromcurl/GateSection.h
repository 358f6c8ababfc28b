#pragma once

#include "fromcurl/GateDraft.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvoro::fromcurl {

// The comment above the section: what from-curl leaves for the user to write.
inline constexpr std::string_view kLeftForTheUser =
    "; okstatus, replyjson and messageid are left for you to set from the gate's answer";

// The gates.ini section of the gate `name` (UTF-8) with `keys`: kLeftForTheUser, "[NAME]", a
// "key=value" line for each key in the order of the gate's schema, and an empty line; UTF-8,
// each line ended by LF. A value that the loader would trim or unquote (blanks at its ends, a
// pair of quotes around it) is written in double quotes, which the loader takes off. The
// section is read back by the loader, and each key must come back as given. Raises
// ExampleError for a name that is empty, has blanks at its ends or a control byte, or a
// character that Windows-1251 lacks; a name or value longer than its field in the catalogue
// (name 25 bytes, host 30, path 100, a header line 255, body 1024), since the loader would
// cut it; a value with a line break; and any key that does not read back as given.
[[nodiscard]] std::string gateSection(std::string_view name, const std::vector<GateKey>& keys);

} // namespace telvoro::fromcurl
