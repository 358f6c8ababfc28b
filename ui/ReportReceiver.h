#pragma once

#include "answer/AttemptReport.h"
#include "history/AttemptRecord.h"
#include "history/SendRecorder.h"
#include "watch/ListenerLinks.h"
#include "watch/ReportWatch.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace telvoro {

// Whether the window receives reports, and where: the History box's setting "Receive
// reports at ADDR:PORT", kept with QSettings, off until the user ticks it, at 127.0.0.1:8126
// unless the settings name another address.
[[nodiscard]] bool receivesReports();
void setReceivesReports(bool receive);
[[nodiscard]] ListenAddress reportAddress();

// The window's delivery reports: it polls for the window's own sends while the window runs,
// and while receivesReports() listens at reportAddress() for the callbacks of the window's
// sends and of those that other programs record (ReportWatch::followRecord). Every report
// goes into the record through the window's recorder, and out through `reportCame`.
class ReportReceiver final : public QObject, public ReportObserver {
    Q_OBJECT

public:
    // `recorder` must outlive the receiver.
    ReportReceiver(const GatewayTable& gateways, std::string catalogueDirectory,
                   SendRecorder& recorder, QObject* parent = nullptr);
    ~ReportReceiver() override;

    // What {reporturl} of the window's sends stands for: the listener's address, whether it
    // listens or not.
    [[nodiscard]] ReportLinks& links() noexcept { return *m_links; }

    // Seeks the report of the attempt that `report` tells of, for `subject` (Windows-1251,
    // as the window sent it), when the gate took the message.
    void awaitAttempt(const AttemptReport& report, const AttemptSubject& subject);

    // Listens, or stops listening, as the setting now says. Returns why it cannot listen
    // ("Can't listen at 127.0.0.1:8126: Address already in use"), nullopt when it can or
    // need not.
    std::optional<std::string> applySettings();

    // The key by which `reported` names an attempt: its token's hash, else its gate and id.
    [[nodiscard]] static std::string keyOf(const AttemptReport& report);

signals:
    // A report of the attempt `key` (keyOf) came, its state changed: `text` says it for the
    // window ("Delivered to the phone 14:32 (DELIVRD)").
    void reportCame(const std::string& key, const QString& text);

public:
    // what the watch tells
    void reported(const AwaitedReport& attempt, const ReportRecord& report) override;
    void problem(const AwaitedReport& attempt, const std::string& message) override;

private:
    const GatewayTable& m_gateways;
    std::string m_catalogueDirectory;
    SendRecorder& m_recorder;
    std::unique_ptr<CatalogueSecrets> m_secrets;
    std::unique_ptr<ListenerLinks> m_links;
    std::unique_ptr<ReportWatch> m_watch;
    bool m_listening = false;
};

} // namespace telvoro
