#pragma once

#include <string_view>

namespace telvoro {

// Loads opsoses.ini and gates.ini from `directory` (ending in its separator) into the
// program's catalogue. A missing file is named in the application's message box, and the
// ending request is issued once the user has closed it; loading goes on with the file read
// as empty. Raises only what loading raises.
void loadProgramCatalogue(std::string_view directory);

} // namespace telvoro
