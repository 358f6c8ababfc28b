#include "cli/Send.h"

#include "batch/BatchSend.h"
#include "batch/RecipientSource.h"
#include "cli/FailedList.h"
#include "cli/ReportOutput.h"
#include "cli/RunOutput.h"
#include "cli/StopSignals.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"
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
#include <unistd.h>

namespace telvoro::cli {
namespace {

// Each thing a run tells goes where it belongs: the output, the --failed list, the record.
class SendReporting final : public BatchObserver {
public:
    SendReporting(RunOutput& output, FailedList* failed, SendRecorder* recorder,
                  std::optional<std::string> text)
        : m_output(output), m_failed(failed), m_recorder(recorder), m_text(std::move(text)) {}

    void attemptEnded(const Recipient& recipient, std::string_view operatorName,
                      const AttemptReport& report) override {
        if (m_recorder == nullptr) {
            awaitReport(recipient, report);
            return;
        }
        const AttemptSubject subject{toWindows1251(recipient.number), recipient.name,
                                     std::string(operatorName), m_text};
        if (const auto warning = m_recorder->record(report, subject)) {
            m_output.warn(*warning);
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

    ReportWatch* m_watch = nullptr; // with --wait

private:
    RunOutput& m_output;
    FailedList* m_failed;
    SendRecorder* m_recorder;
    std::optional<std::string> m_text; // Windows-1251, for the record; nullopt: kept out
};

[[nodiscard]] int exitStatus(const RunTally& tally, int signal, bool listReadWhole) {
    if (signal != 0) {
        return kSignalled + signal;
    }
    if (tally.failed > 0 || !listReadWhole) {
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

} // namespace

int sendMessages(const Catalogue& catalogue, const Send& send, const MessageValues& values,
                 const std::string& catalogueDirectory, SecretSource& secrets, std::ostream& out,
                 std::ostream& err) {
    BatchPlan plan;
    plan.operators = &catalogue.operators;
    plan.gateways = &catalogue.gateways;
    plan.catalogueDirectory = catalogueDirectory;
    plan.message = values;
    if (send.message.gate != "auto") {
        plan.gate = toWindows1251(send.message.gate);
    }
    plan.failover = send.failover;
    plan.parallel = static_cast<std::size_t>(send.parallel);
    plan.rate = send.rate;
    plan.timeoutSeconds = send.timeout;
    const ListenAddress listen = *parseListenAddress(send.listen);
    ListenerLinks links(send.advertise ? *parseListenAddress(*send.advertise) : listen);
    plan.reportLinks = &links;
    const std::optional<std::string> gate = plan.gate;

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
        watchPlan.gateways = &catalogue.gateways;
        watchPlan.catalogueDirectory = catalogueDirectory;
        watchPlan.parallel = static_cast<std::size_t>(send.parallel);
        if (send.log) {
            watchPlan.recordPath = sentLogPath(processEnvironment());
        }
        watch = std::make_unique<ReportWatch>(watchPlan, secrets, reportOutput);
        // before anything is sent: a port in use fails the send
        if (mayCallBack(catalogue.gateways, gate)) {
            watch->listen(listen);
        }
    }

    RecipientSource source(send.phones, send.phonesFile);
    std::optional<FailedList> failed;
    if (send.failedFile) {
        failed.emplace(*send.failedFile);
    }
    SendReporting reporting(output, failed ? &*failed : nullptr, recorder ? &*recorder : nullptr,
                            send.textInLog ? std::optional(values.messageText) : std::nullopt);
    reporting.m_watch = watch.get();

    int signal = 0;
    RunTally tally;
    {
        AsyncClientSocket socket;
        QObject::connect(&socket, &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateAttempt* attempt) { attempt->sendRequest(); });
        BatchSend run(std::move(plan), source, socket, secrets, reporting);
        QObject::connect(&run, &BatchSend::finished, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        StopSignals stopSignals;
        bool waiting = false;
        QObject::connect(&stopSignals, &StopSignals::received, [&](int received) {
            if (signal == 0) {
                signal = received;
                run.stop();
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
            output.showProgress(run.tally(), total, std::chrono::seconds(clock.elapsed() / 1000));
        });
        if (progress && !send.single()) {
            ticks.start(kProgressMs);
        }
        run.start();
        QCoreApplication::exec();
        tally = run.tally();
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
    if (!source.error().empty()) {
        err << source.error() << std::endl;
    }
    if (failed) {
        failed->close();
    }
    return withReports(exitStatus(tally, signal, source.error().empty()), reportOutput.anyFailed(),
                       !unsettled.empty());
}

} // namespace telvoro::cli
