#pragma once

#include "catalogue/LoaderObserver.h"

#include <string>
#include <string_view>

namespace telvoro::cli {

// What `check` says of one thing the loader did without a word in a `file`: one sentence
// without a full stop, Windows-1251 as the catalogue's texts are.
[[nodiscard]] std::string findingWords(CatalogueFile file, const FindingKind& kind);

// `text` between double quotation marks, as check quotes a value.
[[nodiscard]] std::string inQuotes(std::string_view text);

} // namespace telvoro::cli
