#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageValues.h"

#include <iosfwd>
#include <string>

namespace telvoro::cli {

// The exit status of a send, as ExitStatus names it: every number's message delivered; some
// rejected or not delivered (a number without a gate, a failure of composition or activation
// among them); none of those, but some not confirmed; and a run stopped by SIGINT or SIGTERM,
// 128 and the signal's number, whatever became of its numbers.
inline constexpr int kAllDelivered = code(ExitStatus::success);
inline constexpr int kSomeFailed = code(ExitStatus::failure);
inline constexpr int kSomeNotConfirmed = code(ExitStatus::notConfirmed);
inline constexpr int kSignalled = code(ExitStatus::signalled);

// `send`: the message of `values` (its text and options) to every number of `send` (its
// --phone numbers, then its --phones list, read as they are sent) through BatchSend, with
// the event-loop socket, the connect handler writing each request whole, each gate's secret
// from `secrets` once. The gates' paths are read in `catalogueDirectory`; send.timeout, when
// given, replaces every gate's own. Prints through RunOutput: one number alone as a send
// always did, more one line each, the progress on a terminal, and the summary. Writes the
// --failed list (FailedList), and unless send.log is off the record of every attempt
// (SendRecorder), the texts unless send.textInLog is off; a record that cannot be written
// is one warning on `err`. SIGINT and SIGTERM stop the run (BatchSend::stop).
//
// The numbers of the stop list (--stoplist, or stopListPath()'s) are never sent to. A list
// of columns makes each number's text from the run's (TextTemplate). A run of many numbers
// whose list can be read twice opens with its plan's sums on `err` (planSummaryLines());
// with a record, it has an id ("run ID" on `err` at its start and after its summary), its
// first line in the record (RunRecord) and a started note before each request. --dry-run
// prints the plan alone to `out` (a line a number first with --verbose), sends and records
// nothing, and returns kAllDelivered when every number would go, else kSomeFailed. --resume
// takes the run of the record (readRunJournal()), refuses "run ID sent to another list",
// "run ID sent another text" and a run whose list was standard input, and sends only the
// numbers that it never started or left undelivered (and with send.resendUnconfirmed those
// not confirmed or started too), as the same run, taking --gate, --failover, --parallel,
// --rate and --timeout from it where the command line does not give them.
//
// Returns kSignalled + the signal after a stop, else kSomeFailed when any number was
// rejected or not delivered, the list could not be read to its end (its message on `err`),
// or one number alone is on the stop list, else kSomeNotConfirmed when any is not confirmed,
// else kAllDelivered. Raises "Can't read LIST: REASON", "Can't write FAILED: REASON", what
// TextTemplate, StopList::read() and the resume raise, before anything is sent, and the
// second when the list did not reach its file. Runs the event loop of the process's
// QCoreApplication, which must exist.
[[nodiscard]] int sendMessages(const Catalogue& catalogue, const Send& send,
                               const MessageValues& values, const std::string& catalogueDirectory,
                               SecretSource& secrets, std::ostream& out, std::ostream& err);

} // namespace telvoro::cli
