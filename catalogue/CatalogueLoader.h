#pragma once

#include "catalogue/CatalogueRecords.h"
#include "catalogue/IniFile.h"

#include <string>
#include <string_view>

namespace telvoro {

inline constexpr std::string_view kOperatorCatalogueFile = "opsoses.ini";
inline constexpr std::string_view kGatewayCatalogueFile = "gates.ini";

// What loading needs of the program around it: the window shows a message box, the
// command-line tool prints to standard error.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;
    // Shows `message` to the user and returns once the user has seen it.
    virtual void showMissingFile(const std::string& message) = 0;
    // Issues the ending request: the program ends once start-up is over.
    virtual void requestEnd() = 0;
};

// "ERROR! File: " + directory + file name + " not found"; `directory` ends in its separator.
[[nodiscard]] std::string missingFileMessage(std::string_view directory, std::string_view file);

// Loads opsoses.ini and gates.ini from `directory` (which ends in its separator) into
// `catalogue`, which it empties first. For each file that is not there (a directory of that
// name counts as missing), opsoses.ini first, it shows the missing-file message and then
// issues the ending request, and goes on with that file read as empty. Catalogue problems
// are otherwise silent: a missing key takes its default, a number that does not convert
// takes its default, a long value is cut to its field. Capacities: the first 200 sections
// of a file become records; a prefixescount above 100 is stored as 100, a
// supportedgatescount above 20 as 20. Raises only what the system raises (out of memory),
// which ends loading at that point with what was loaded until then.
void loadCatalogue(std::string_view directory, Catalogue& catalogue, LoaderHost& host);

// The tables alone: empties `catalogue`, then fills the operator table from `operators`
// and the gateway table from `gateways` with the defaults, cuts and capacities above.
void fillCatalogue(const IniFile& operators, const IniFile& gateways, Catalogue& catalogue);

// The directory of the running executable, ending in "/".
[[nodiscard]] std::string programDirectory();

} // namespace telvoro
