#include "cli/Send.h"

#include "answer/HostAddress.h"
#include "batch/BatchSend.h"
#include "batch/RecipientSource.h"
#include "batch/RunPlan.h"
#include "batch/RunSecrets.h"
#include "batch/TextTemplate.h"
#include "cli/Commands.h"
#include "cli/FailedList.h"
#include "cli/ReportOutput.h"
#include "cli/RunIdentity.h"
#include "cli/RunOutput.h"
#include "cli/StopSignals.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "dispatch/RequestComposer.h"
#include "history/RunJournal.h"
#include "history/SendRecorder.h"
#include "watch/ListenerLinks.h"
#include "watch/ReportWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <unistd.h>

namespace telvoro::cli {
namespace {

// Each thing a run tells goes where it belongs: the output, the --failed list, the record.
class SendReporting final : public BatchObserver {
public:
    SendReporting(RunOutput& output, FailedList* failed, SendRecorder* recorder,
                  std::optional<std::string> text, std::optional<std::string> run,
                  const GatewayTable& gateways, std::string region)
        : m_output(output), m_failed(failed), m_recorder(recorder), m_text(std::move(text)),
          m_run(std::move(run)), m_gateways(gateways), m_region(std::move(region)) {}

    void attemptStarting(const Recipient& recipient, std::string_view operatorName,
                         const Delivery& delivery) override {
        // a run's requests alone are noted: its id ties the note to the outcome
        if (m_recorder == nullptr || !m_run) {
            return;
        }
        if (const auto warning = m_recorder->started(
                subject(recipient, operatorName, delivery.terms.gateName), delivery.terms.gateName,
                endpointText(delivery.host, delivery.port), delivery.terms.tag)) {
            m_output.warn(*warning);
        }
    }
    void attemptEnded(const Recipient& recipient, std::string_view operatorName,
                      const AttemptReport& report) override {
        if (m_recorder != nullptr) {
            if (const auto warning =
                    m_recorder->record(report, subject(recipient, operatorName, report.gateName))) {
                m_output.warn(*warning);
            }
        }
        awaitReport(recipient, report);
    }
    // With --wait, a message that a gate took is followed up to its report.
    void awaitReport(const Recipient& recipient, const AttemptReport& report) {
        if (m_watch == nullptr || report.outcome != Outcome::delivered) {
            return;
        }
        AwaitedReport attempt;
        attempt.gate = fromWindows1251(report.gateName);
        attempt.id = report.messageId;
        if (!report.reportTokenHash.empty()) {
            attempt.tokenHash = report.reportTokenHash;
        }
        attempt.number = recipient.number;
        attempt.name = recipient.name;
        attempt.sent = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        (void)m_watch->await(std::move(attempt));
    }
    void retrying(const Recipient& recipient, const AttemptReport& report,
                  std::chrono::seconds delay) override {
        m_output.retrying(recipient, report, delay);
    }
    void failingOver(const Recipient& recipient, const AttemptReport& report,
                     std::string_view next) override {
        m_output.failingOver(recipient, report, next);
    }
    void numberEnded(const Recipient& recipient, std::span<const AttemptReport> reports,
                     const AttemptReport& worst) override {
        m_output.numberEnded(recipient, reports, worst);
        if (m_failed != nullptr &&
            (worst.outcome == Outcome::rejected || worst.outcome == Outcome::notDelivered)) {
            m_failed->add(recipient);
        }
    }
    void problem(const Recipient& recipient) override { m_output.problem(recipient); }
    void duplicate(const Recipient& recipient) override { m_output.duplicate(recipient); }
    void notStarted(const Recipient& recipient) override {
        m_output.notStarted(recipient);
        if (m_failed != nullptr) {
            m_failed->add(recipient);
        }
    }
    void stopListed(const Recipient& recipient) override { m_output.stopListed(recipient); }
    // a rejected one stays in --failed, for a deliberate send of its own
    void resumed(const Recipient& recipient, Resumed how) override {
        m_output.resumed(recipient, how);
        if (m_failed != nullptr && how == Resumed::rejected) {
            m_failed->add(recipient);
        }
    }

    ReportWatch* m_watch = nullptr; // with --wait

private:
    // `gateName` (Windows-1251) the gate whose region reads the number's E.164 form
    [[nodiscard]] AttemptSubject subject(const Recipient& recipient, std::string_view operatorName,
                                         std::string_view gateName) const {
        std::optional<std::string> text;
        if (m_text) {
            text = recipient.text.value_or(*m_text);
        }
        std::string number = toWindows1251(recipient.number);
        std::optional<std::string> e164 =
            e164Number(number, numberRegion(m_gateways, gateName, m_region));
        return {std::move(number), recipient.name, std::string(operatorName),
                std::move(text),   m_run,          std::move(e164)};
    }

    RunOutput& m_output;
    FailedList* m_failed;
    SendRecorder* m_recorder;
    std::optional<std::string> m_text; // Windows-1251, for the record; nullopt: kept out
    std::optional<std::string> m_run;  // the run's id; nullopt: one number alone, or no record
    // where the record's numbers are read
    const GatewayTable& m_gateways;
    std::string m_region;
};

[[nodiscard]] int exitStatus(const RunTally& tally, int signal, bool listReadWhole, bool single) {
    if (signal != 0) {
        return kSignalled + signal;
    }
    // one number alone that the stop list keeps was not sent, as the user asked it to be
    if (tally.failed > 0 || !listReadWhole || (single && tally.stopListed > 0)) {
        return kSomeFailed;
    }
    return tally.notConfirmed > 0 ? kSomeNotConfirmed : kAllDelivered;
}

// How often the progress line may change.
constexpr int kProgressMs = 100;

// Whether a send may tell a gate where to call back: the gate named, or with auto any gate.
[[nodiscard]] bool mayCallBack(const GatewayTable& gateways,
                               const std::optional<std::string>& gate) {
    return std::ranges::any_of(gateways.inUse(), [&](const Gateway& each) {
        return (!gate || each.name == *gate) && callsBack(each);
    });
}

// The least good of the sends' status and the reports': a failed report is a failure, a
// message without a final report is not confirmed.
[[nodiscard]] int withReports(int sends, bool failed, bool unsettled) {
    if (sends == kSomeFailed || sends >= kSignalled) {
        return sends;
    }
    if (failed) {
        return kSomeFailed;
    }
    return unsettled ? kSomeNotConfirmed : sends;
}

// The run that --resume names, as the record holds it, once its list and text are known to
// be the same.
RunJournal resumedRun(const Send& send, const MessageValues& values) {
    const auto path = sentLogPath(processEnvironment());
    if (!path) {
        throw std::runtime_error(
            "No record of what was sent: neither XDG_STATE_HOME nor HOME is an absolute path");
    }
    RunJournal journal = readRunJournal(*path, *send.resume);
    const std::string& id = journal.run.run;
    if (journal.run.list == "-") {
        throw std::runtime_error(
            "run " + id + " read its numbers from standard input, which can't be read again");
    }
    if (listDigest(send.phones, send.phonesFile) != journal.run.listSha256) {
        throw std::runtime_error("run " + id + " sent to another list");
    }
    if (textDigest(values.messageText, values.russian, values.flash) != journal.run.textSha256) {
        throw std::runtime_error("run " + id + " sent another text");
    }
    return journal;
}

// What the resumed run left as a number that is not sent again; nullopt for one to send:
// never started, or nothing of it went out whole.
std::optional<Resumed> resumedAs(const RunJournal& journal, const Recipient& recipient,
                                 bool resendUnconfirmed) {
    const RunNumber* number = journal.find(recipient.number);
    if (number == nullptr) {
        return std::nullopt;
    }
    switch (number->standing) {
    case Standing::delivered:
        return Resumed::delivered;
    case Standing::notConfirmed:
        return resendUnconfirmed ? std::nullopt : std::optional(Resumed::notConfirmed);
    case Standing::started:
        return resendUnconfirmed ? std::nullopt : std::optional(Resumed::started);
    case Standing::rejected:
        return Resumed::rejected;
    case Standing::undelivered:
        break;
    }
    return std::nullopt;
}

// Plans every number of `source` as `plan` would send them, and prints the plan's sums to
// `out`, a line for each number first under `verbose`. Whether every number would go.
bool printPlan(const BatchPlan& plan, RecipientSource& source, SecretSource& secrets, bool verbose,
               std::ostream& out) {
    RunPlanner planner(plan, secrets);
    while (auto recipient = source.nextWaiting()) {
        const PlannedNumber planned = planner.add(*recipient);
        if (verbose) {
            out << plannedLine(planner, *recipient, planned) << '\n';
        }
    }
    const PlanTally tally = planner.tally();
    for (const std::string& line : planSummaryLines(tally)) {
        out << line << '\n';
    }
    out.flush();
    return tally.failing == 0;
}

} // namespace

int sendMessages(const Catalogue& catalogue, const Send& send, const MessageValues& given,
                 const std::string& catalogueDirectory, SecretSource& secrets, std::ostream& out,
                 std::ostream& err) {
    MessageValues values = given;
    std::optional<RunJournal> journal;
    RunOptions options{send.message.gate, send.failover, values.russian, values.flash,
                       send.parallel,     send.rate,     send.timeout,   send.textInLog};
    if (send.resume) {
        journal = resumedRun(send, values);
        // what the command line does not say again, the run said
        const RunOptions& was = journal->run.options;
        options.gate = send.gateGiven ? options.gate : was.gate;
        options.failover = options.failover || was.failover;
        options.parallel = send.parallelGiven ? options.parallel : was.parallel;
        options.rate = options.rate ? options.rate : was.rate;
        options.timeout = options.timeout ? options.timeout : was.timeout;
        options.textInLog = options.textInLog && was.textInLog;
    }

    BatchPlan plan;
    plan.operators = &catalogue.operators;
    // --region and --check-numbers replace every gate's own
    const std::unique_ptr<GatewayTable> numbered =
        withNumberOptions(catalogue.gateways, send.message);
    plan.gateways = numbered ? numbered.get() : &catalogue.gateways;
    plan.catalogueDirectory = catalogueDirectory;
    plan.message = values;
    if (options.gate != "auto") {
        plan.gate = toWindows1251(options.gate);
    }
    plan.failover = options.failover;
    plan.parallel = static_cast<std::size_t>(options.parallel);
    plan.rate = options.rate;
    plan.timeoutSeconds = options.timeout;
    plan.region = send.message.region;
    const ListenAddress listen = *parseListenAddress(send.listen);
    ListenerLinks links(send.advertise ? *parseListenAddress(*send.advertise) : listen);
    plan.reportLinks = &links;
    const std::optional<std::string> gate = plan.gate;
    StopList stopList;
    if (send.stopListFile) {
        stopList = StopList::read(*send.stopListFile);
    } else if (const auto path = stopListPath(processEnvironment())) {
        stopList = StopList::read(*path);
    }
    plan.stopList = &stopList;
    if (journal) {
        plan.firstTag = journal->lastRequest + 1;
        plan.resumedAs = [&journal, unconfirmed = send.resendUnconfirmed](const Recipient& r) {
            return resumedAs(*journal, r, unconfirmed);
        };
    }

    RecipientSource source(send.phones, send.phonesFile);
    // a placeholder that no column names stops the run before anything is sent
    const std::shared_ptr<const ListHeader> header = source.header();
    if (header) {
        plan.textTemplate = std::make_shared<TextTemplate>(
            values.messageText, *header,
            TextOptions{.latin = send.message.latin, .plain = send.message.plain});
    }
    SecretsOfRun runSecrets(secrets);

    // the plan opens every run of many numbers whose list can be read twice
    if (send.dryRun) {
        const bool allGo = printPlan(plan, source, runSecrets, send.verbose, out);
        if (!source.error().empty()) {
            err << source.error() << std::endl;
        }
        return allGo && source.error().empty() ? kAllDelivered : kSomeFailed;
    }
    std::optional<FailedList> failed;
    if (send.failedFile) {
        failed.emplace(*send.failedFile, header);
    }
    if (!send.single() && send.phonesFile != "-") {
        RecipientSource again(send.phones, send.phonesFile);
        (void)printPlan(plan, again, runSecrets, false, err);
    }
    std::optional<SendRecorder> recorder;
    if (send.log) {
        recorder.emplace(sentLogPath(processEnvironment()));
    }
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    RunOutput output(out, err, send.single(), progress, ::isatty(STDOUT_FILENO) == 1);
    ReportOutput reportOutput([&](const std::string& line) { output.report(line); },
                              [&](const std::string& line) { output.warn(line); },
                              recorder ? &*recorder : nullptr);
    std::unique_ptr<ReportWatch> watch;
    if (send.wait) {
        WatchPlan watchPlan;
        watchPlan.gateways = plan.gateways;
        watchPlan.catalogueDirectory = catalogueDirectory;
        watchPlan.parallel = static_cast<std::size_t>(options.parallel);
        if (send.log) {
            watchPlan.recordPath = sentLogPath(processEnvironment());
        }
        watch = std::make_unique<ReportWatch>(watchPlan, runSecrets, reportOutput);
        // before anything is sent: a port in use fails the send
        if (mayCallBack(*plan.gateways, gate)) {
            watch->listen(listen);
        }
    }

    // a run of many numbers has its id, and its first line in the record
    std::optional<std::string> run;
    if (!send.single() && recorder) {
        if (journal) {
            run = journal->run.run;
        } else {
            RunRecord record;
            const auto now = std::chrono::system_clock::now();
            record.run = newRunId(now);
            record.time = std::chrono::floor<std::chrono::seconds>(now);
            record.options = options;
            record.list = send.phonesFile.value_or("");
            record.listSha256 =
                send.phonesFile == "-" ? "" : listDigest(send.phones, send.phonesFile);
            record.textSha256 = textDigest(values.messageText, values.russian, values.flash);
            // a run whose first line is not in the record has nothing to resume by
            if (const auto warning = recorder->runStarted(record)) {
                output.warn(*warning);
            } else {
                run = record.run;
            }
        }
        if (run) {
            output.warn("run " + *run);
        }
    }
    SendReporting reporting(output, failed ? &*failed : nullptr, recorder ? &*recorder : nullptr,
                            options.textInLog ? std::optional(values.messageText) : std::nullopt,
                            run, *plan.gateways, plan.region);
    reporting.m_watch = watch.get();

    int signal = 0;
    RunTally tally;
    {
        AsyncClientSocket socket;
        QObject::connect(&socket, &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateAttempt* attempt) { attempt->sendRequest(); });
        BatchSend batch(std::move(plan), source, socket, runSecrets, reporting);
        QObject::connect(&batch, &BatchSend::finished, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        StopSignals stopSignals;
        bool waiting = false;
        QObject::connect(&stopSignals, &StopSignals::received, [&](int received) {
            if (signal == 0) {
                signal = received;
                batch.stop();
                if (waiting) {
                    QCoreApplication::quit();
                }
            }
        });
        const std::optional<std::size_t> total = progress ? source.count() : std::nullopt;
        QElapsedTimer clock;
        clock.start();
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            output.showProgress(batch.tally(), total, std::chrono::seconds(clock.elapsed() / 1000));
        });
        if (progress && !send.single()) {
            ticks.start(kProgressMs);
        }
        batch.start();
        QCoreApplication::exec();
        tally = batch.tally();
        if (watch && signal == 0 && watch->awaiting() > 0) {
            waiting = true;
            QTimer deadline;
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, QCoreApplication::instance(),
                             &QCoreApplication::quit);
            QObject::connect(watch.get(), &ReportWatch::settled, QCoreApplication::instance(),
                             &QCoreApplication::quit);
            deadline.start(std::chrono::seconds(*send.wait));
            QCoreApplication::exec();
        }
        if (watch) {
            watch->stop();
        }
    }
    output.finish(tally);
    const auto unsettled = watch ? watch->withoutFinalReport() : std::vector<AwaitedReport>();
    for (const AwaitedReport& attempt : unsettled) {
        output.report(noFinalReportText(attempt));
    }
    if (run) {
        out.flush();
        err << "run " << *run << std::endl;
    }
    if (!source.error().empty()) {
        err << source.error() << std::endl;
    }
    if (failed) {
        failed->close();
    }
    return withReports(exitStatus(tally, signal, source.error().empty(), send.single()),
                       reportOutput.anyFailed(), !unsettled.empty());
}

} // namespace telvoro::cli
