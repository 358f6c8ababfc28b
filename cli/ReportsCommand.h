#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cli/CommandLine.h"
#include "dispatch/GateSecrets.h"

#include <iosfwd>
#include <string>

namespace telvoro::cli {

// `reports`: listens at reports.listen and polls, for every attempt of the record (at
// `recordPath`) of the last statusfor seconds that a gate took and whose report is not
// final, and for those that other programs record meanwhile (ReportWatch::followRecord),
// until SIGINT or SIGTERM; a line to `out` for each report (reportText()), a problem to
// `err`, each report into the record. Says first on `err` where it listens, and with
// reports.advertise what the gateways are told instead. Returns 0 once stopped. Raises
// "Can't listen at ADDR:PORT: REASON" before anything else. Runs the event loop of the
// process's QCoreApplication, which must exist.
[[nodiscard]] int watchReports(const Catalogue& catalogue, const Reports& reports,
                               const std::string& recordPath, const std::string& catalogueDirectory,
                               SecretSource& secrets, std::ostream& out, std::ostream& err);

} // namespace telvoro::cli
