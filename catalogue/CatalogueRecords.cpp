#include "catalogue/CatalogueRecords.h"

namespace telvoro {
namespace {

// Constant-initialised, so it lives in zeroed static storage and costs nothing at start-up.
constinit Catalogue g_programCatalogue{};

} // namespace

Catalogue& programCatalogue() noexcept {
    return g_programCatalogue;
}

} // namespace telvoro
