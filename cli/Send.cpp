#include "cli/Send.h"

#include "cli/BatchSend.h"
#include "cli/Commands.h"
#include "cli/FailedList.h"
#include "cli/RecipientSource.h"
#include "cli/RunOutput.h"
#include "cli/StopSignals.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "history/SendRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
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
                  std::optional<std::string> text, const GatewayTable& gateways, std::string region)
        : m_output(output), m_failed(failed), m_recorder(recorder), m_text(std::move(text)),
          m_gateways(gateways), m_region(std::move(region)) {}

    void attemptEnded(const Recipient& recipient, std::string_view operatorName,
                      const AttemptReport& report) override {
        if (m_recorder == nullptr) {
            return;
        }
        const std::string number = toWindows1251(recipient.number);
        const AttemptSubject subject{
            number, recipient.name, std::string(operatorName), m_text,
            e164Number(number, numberRegion(m_gateways, report.gateName, m_region))};
        if (const auto warning = m_recorder->record(report, subject)) {
            m_output.warn(*warning);
        }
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

private:
    RunOutput& m_output;
    FailedList* m_failed;
    SendRecorder* m_recorder;
    std::optional<std::string> m_text; // Windows-1251, for the record; nullopt: kept out
    // where the record's numbers are read
    const GatewayTable& m_gateways;
    std::string m_region;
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

} // namespace

int sendMessages(const Catalogue& catalogue, const Send& send, const MessageValues& values,
                 const std::string& catalogueDirectory, SecretSource& secrets, std::ostream& out,
                 std::ostream& err) {
    std::unique_ptr<GatewayTable> overridden = withNumberOptions(catalogue.gateways, send.message);
    if (send.timeout) {
        if (!overridden) {
            overridden = std::make_unique<GatewayTable>(catalogue.gateways);
        }
        for (std::int32_t i = 0; i < overridden->count; ++i) {
            overridden->records[static_cast<std::size_t>(i)].timeout = *send.timeout;
        }
    }
    BatchPlan plan;
    plan.operators = &catalogue.operators;
    plan.gateways = overridden ? overridden.get() : &catalogue.gateways;
    plan.catalogueDirectory = catalogueDirectory;
    plan.message = values;
    if (send.message.gate != "auto") {
        plan.gate = toWindows1251(send.message.gate);
    }
    plan.failover = send.failover;
    plan.parallel = static_cast<std::size_t>(send.parallel);
    plan.rate = send.rate;
    plan.region = send.message.region;

    RecipientSource source(send.phones, send.phonesFile);
    std::optional<FailedList> failed;
    if (send.failedFile) {
        failed.emplace(*send.failedFile);
    }
    std::optional<SendRecorder> recorder;
    if (send.log) {
        recorder.emplace(sentLogPath(processEnvironment()));
    }
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    RunOutput output(out, err, send.single(), progress, ::isatty(STDOUT_FILENO) == 1);
    SendReporting reporting(output, failed ? &*failed : nullptr, recorder ? &*recorder : nullptr,
                            send.textInLog ? std::optional(values.messageText) : std::nullopt,
                            *plan.gateways, plan.region);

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
        QObject::connect(&stopSignals, &StopSignals::received, [&](int received) {
            if (signal == 0) {
                signal = received;
                run.stop();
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
    }
    output.finish(tally);
    if (!source.error().empty()) {
        err << source.error() << std::endl;
    }
    if (failed) {
        failed->close();
    }
    return exitStatus(tally, signal, source.error().empty());
}

} // namespace telvoro::cli
