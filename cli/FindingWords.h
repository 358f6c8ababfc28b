#pragma once

#include "catalogue/LoaderObserver.h"
#include "catalogue/ValueRules.h"

#include <string>
#include <string_view>

namespace telvoro::cli {

// What `check` says of one thing the loader did without a word in a `file`: one sentence
// without a full stop, Windows-1251 as the catalogue's texts are.
[[nodiscard]] std::string findingWords(CatalogueFile file, const FindingKind& kind);

// Whether `check` takes the fact for a note rather than a problem: the file is read whole, as
// it was meant, only not in the plainest way (through a byte-order mark, or under a name in
// other letter case than asked for).
[[nodiscard]] bool isNote(const FindingKind& kind) noexcept;

} // namespace telvoro::cli
