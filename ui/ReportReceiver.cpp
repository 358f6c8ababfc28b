#include "ui/ReportReceiver.h"

#include "cyrcoder/Windows1251.h"
#include "history/SentLog.h"
#include "secrets/Keyring.h"

#include <QDateTime>
#include <QSettings>
#include <exception>

namespace telvoro {
namespace {

constexpr const char* kReceiveKey = "History/ReceiveReports";
constexpr const char* kAddressKey = "History/ReportAddress";

QSettings settings() {
    return QSettings(QStringLiteral("telvoro"), QStringLiteral("telvoro"));
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool receivesReports() {
    return settings().value(kReceiveKey, false).toBool();
}

void setReceivesReports(bool receive) {
    settings().setValue(kReceiveKey, receive);
}

ListenAddress reportAddress() {
    const QString written = settings().value(kAddressKey).toString();
    return parseListenAddress(written.toStdString()).value_or(defaultListenAddress());
}

ReportReceiver::ReportReceiver(const GatewayTable& gateways, std::string catalogueDirectory,
                               SendRecorder& recorder, QObject* parent)
    : QObject(parent), m_gateways(gateways), m_catalogueDirectory(std::move(catalogueDirectory)),
      m_recorder(recorder),
      m_secrets(std::make_unique<CatalogueSecrets>(m_catalogueDirectory, keyring::reader())),
      m_links(std::make_unique<ListenerLinks>(reportAddress())) {
    WatchPlan plan;
    plan.gateways = &m_gateways;
    plan.catalogueDirectory = m_catalogueDirectory;
    plan.recordPath = sentLogPath(processEnvironment());
    m_watch = std::make_unique<ReportWatch>(plan, *m_secrets, *this);
}

ReportReceiver::~ReportReceiver() = default;

std::string ReportReceiver::keyOf(const AttemptReport& report) {
    if (!report.reportTokenHash.empty()) {
        return std::string(1, 't').append(report.reportTokenHash);
    }
    return std::string(1, 'i')
        .append(fromWindows1251(report.gateName))
        .append(1, '\0')
        .append(report.messageId.value_or(""));
}

void ReportReceiver::awaitAttempt(const AttemptReport& report, const AttemptSubject& subject) {
    if (report.outcome != Outcome::delivered) {
        return;
    }
    AwaitedReport attempt;
    attempt.gate = fromWindows1251(report.gateName);
    attempt.id = report.messageId;
    if (!report.reportTokenHash.empty()) {
        attempt.tokenHash = report.reportTokenHash;
    }
    attempt.number = fromWindows1251(subject.number);
    attempt.sent = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    (void)m_watch->await(std::move(attempt));
}

std::optional<std::string> ReportReceiver::applySettings() {
    const bool wanted = receivesReports();
    m_links = std::make_unique<ListenerLinks>(reportAddress());
    if (wanted == m_listening) {
        return std::nullopt;
    }
    if (!wanted) {
        m_watch->stopListening();
        m_listening = false;
        return std::nullopt;
    }
    try {
        m_watch->listen(reportAddress());
    } catch (const std::exception& error) {
        return error.what();
    }
    m_listening = true;
    m_watch->followRecord(true);
    return std::nullopt;
}

void ReportReceiver::reported(const AwaitedReport& attempt, const ReportRecord& report) {
    (void)m_recorder.record(report);
    const QString time =
        QDateTime::fromSecsSinceEpoch(report.time.time_since_epoch().count()).toString("HH:mm");
    const QString state = fromUtf8(report.state);
    QString text;
    if (report.report == "delivered") {
        //: %1 is the time of the report, %2 the gate's word for the state ("DELIVRD")
        text = tr("Delivered to the phone %1 (%2)").arg(time, state);
    } else if (report.report == "failed") {
        //: %1 is the gate's word for the state ("EXPIRED")
        text = tr("Not delivered: %1").arg(state);
    } else {
        //: %1 is the time of the report, %2 the gate's word for the state ("ENROUTE")
        text = tr("Pending %1 (%2)").arg(time, state);
    }
    const std::string key = attempt.tokenHash ? "t" + *attempt.tokenHash
                                              : "i" + attempt.gate + '\0' + attempt.id.value_or("");
    emit reportCame(key, text);
}

void ReportReceiver::problem(const AwaitedReport&, const std::string&) {
    // the window says nothing of a report that did not come: the History box shows what did
}

} // namespace telvoro
