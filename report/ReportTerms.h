#pragma once

#include "catalogue/CatalogueRecords.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a gate asks of the report of a message that it took: whether it is polled or calls
// back, where a state is read from, and which states are final. Pure rules, read from the
// gate's record.
namespace telvoro {

// A gate's report keys, taken apart; every text UTF-8.
struct ReportTerms {
    std::optional<std::string> statePointer; // statusjson; nullopt: the body's first line
    std::vector<std::string> delivered;      // statusdelivered's states
    std::vector<std::string> failed;         // statusfailed's
    std::string field;                       // reportfield as written; empty: none
    std::chrono::seconds seekFor{86400};     // statusfor
};

// The states of a comma list, each without the blanks around it; empty ones left out.
[[nodiscard]] std::vector<std::string> stateList(std::string_view list);

// The terms of `gate`. Raises std::runtime_error with reportKeyError()'s message for
// statusjson, then reportfield, where the key cannot be used.
[[nodiscard]] ReportTerms reportTerms(const Gateway& gate);

// Why `gate`'s `key` ("statusjson" or "reportfield") cannot be used, X the gate's name and V
// the value in UTF-8: "Gate X: statusjson=V is no JSON pointer: it " and jsonPointerError()'s
// reason ("must be empty or begin with /"), the same for a reportfield that starts with "/",
// and "Gate X: reportfield=V holds & or =, which no form field's name does" for a field's
// name. nullopt for a value that can be used, the empty one among them, and any other key.
[[nodiscard]] std::optional<std::string> reportKeyError(const Gateway& gate, std::string_view key);

// Whether the gate is asked for its reports: a statuspath; a messageid is needed too, since
// the id that the status request names comes from the answer's JSON.
[[nodiscard]] bool pollsForReports(const Gateway& gate) noexcept;

} // namespace telvoro
