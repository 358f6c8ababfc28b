/*
 * Opens the listener, follows the record of sent messages and runs the event loop until a signal
 * quits it, then stops the watch.
 */
#include "cli/ReportsCommand.h"

#include "cli/ReportOutput.h"
#include "cli/StopSignals.h"
#include "history/SendRecorder.h"
#include "watch/ReportWatch.h"

#include <QCoreApplication>
#include <ostream>

namespace telvoro::cli {

int watchReports(const Catalogue& catalogue, const Reports& reports, const std::string& recordPath,
                 const std::string& catalogueDirectory, SecretSource& secrets, std::ostream& out,
                 std::ostream& err) {
    // Declared before the output, which keeps a pointer to it and so must be destroyed first.
    SendRecorder recorder(recordPath);
    ReportOutput output([&](const std::string& line) { out << line << std::endl; },
                        [&](const std::string& line) { err << line << std::endl; }, &recorder);
    WatchPlan plan;
    plan.gateways = &catalogue.gateways;
    plan.catalogueDirectory = catalogueDirectory;
    plan.recordPath = recordPath;
    ReportWatch watch(plan, secrets, output);
    const ListenAddress listen = *parseListenAddress(reports.listen);
    // Comes before the "Listening at" line, so that line is printed only once listening has
    // succeeded.
    watch.listen(listen);
    watch.followRecord(true);
    err << "Listening at " << listen.text();
    if (reports.advertise) {
        err << ", told as " << parseListenAddress(*reports.advertise)->text();
    }
    err << ", for the reports of " << watch.awaiting()
        << (watch.awaiting() == 1 ? " message" : " messages") << std::endl;
    StopSignals stopSignals;
    // The signal only quits the loop; exec() then returns and the watch is stopped in the ordinary
    // flow.
    QObject::connect(&stopSignals, &StopSignals::received, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QCoreApplication::exec();
    watch.stop();
    return 0;
}

} // namespace telvoro::cli
