#pragma once

#include "catalogue/CatalogueFiles.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/IniFile.h"
#include "catalogue/LoaderObserver.h"

#include <string>
#include <string_view>

namespace telvoro {

// What loading needs of the program around it: the window shows a message box, the
// command-line tool prints to standard error.
class LoaderFrontEnd {
public:
    virtual ~LoaderFrontEnd() = default;
    // Shows `message` to the user and returns once the user has seen it.
    virtual void showMissingFile(const std::string& message) = 0;
    // The same for a file that is there but cannot be read; shown as showMissingFile() shows
    // its message unless the host tells the two apart.
    virtual void showUnreadableFile(const std::string& message) { showMissingFile(message); }
    // Issues the ending request: the program ends once start-up is over.
    virtual void requestEnd() = 0;
    // Who hears what loading does without a word; nullptr (the default) when nobody listens,
    // and loading then does nothing beyond filling the tables.
    virtual LoaderObserver* observer() { return nullptr; }
};

// Loads opsoses.ini and gates.ini from `directory` (which ends in its separator) into
// `catalogue`, which it empties first, each file under the name catalogueFileName() gives.
// For each file, opsoses.ini first, that is not there it shows the missing-file message, and
// for one that is there but cannot be read (permission denied, an I/O error) the
// unreadable-file message; either way it then issues the ending request and goes on with
// that file read as empty. Catalogue problems are otherwise silent but to the host's
// observer: a key takes its default, cut and capacity as the schema (CatalogueSchema.h) and
// the records (CatalogueRecords.h) give them. Raises only what the system raises (out of
// memory), which ends loading at that point with what was loaded until then.
void loadCatalogue(std::string_view directory, Catalogue& catalogue, LoaderFrontEnd& host);

// The tables alone: empties `catalogue`, then fills the operator table from `operators`
// and the gate table from `gateways` with those defaults, cuts and capacities, telling
// `observer` (when given) what it does without a word. The tables come out the same whether
// anyone listens or not.
void fillCatalogue(const IniFile& operators, const IniFile& gateways, Catalogue& catalogue,
                   LoaderObserver* observer = nullptr);

} // namespace telvoro
