#pragma once

#include "batch/RunClock.h"
#include "catalogue/CatalogueRecords.h"
#include "connection/AsyncClientSocket.h"
#include "dispatch/GateSecrets.h"
#include "history/ReportRecord.h"
#include "report/ReportState.h"
#include "report/ReportTerms.h"
#include "watch/ReportListener.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace telvoro {

// An attempt that a gate took, whose report is sought. Every text UTF-8, as the record
// keeps it.
struct AwaitedReport {
    std::string gate;
    std::optional<std::string> id;        // the gate's id for the message; polling needs it
    std::optional<std::string> tokenHash; // of its {reporturl}; a callback needs it
    std::string number;
    std::optional<std::string> name;
    std::chrono::sys_seconds sent{};
    // the latest report known, if any
    std::optional<ReportKind> kind;
    std::string state;
};

// Hears what the watch learns, on the event loop.
class ReportObserver {
public:
    virtual ~ReportObserver() = default;
    // A report whose state differs from the latest known of its attempt; `attempt` holds the
    // one before.
    virtual void reported(const AwaitedReport& attempt, const ReportRecord& report) = 0;
    // Why no report of the attempt came this time, or why it is no longer sought: "the
    // answer holds no state", "the gate does not know id 17", "the record no longer holds
    // the attempt", a failure's message; said once until it changes.
    virtual void problem(const AwaitedReport& attempt, const std::string& message) = 0;
};

// What the watch seeks reports with.
struct WatchPlan {
    const GatewayTable* gateways = nullptr;
    std::string catalogueDirectory; // ending in its separator; empty: the working directory
    std::size_t parallel = 4;       // status requests under way at once
    // The record (sentLogPath()): a report of an attempt that it no longer holds is said and
    // dropped; nullopt: none is kept.
    std::optional<std::string> recordPath;
};

// Seeks the reports of attempts, on the event loop: polling each gate that asks for it by
// the schedule (PollSchedule), no more status requests under way at once than
// plan.parallel, and taking the callbacks of those whose send told them where (its listener,
// listen()). A 429 waits for its Retry-After (retryAfterSeconds), a 4xx that says the gate
// does not know the id ends the polling of that attempt, and anything else without a state
// tries again at the next step. A report is told only when its state changes; an attempt
// with a final state, or past its gate's statusfor, is sought no more. The schedule keeps
// `clock` (the system's without one), which must outlive the watch.
class ReportWatch final : public QObject {
    Q_OBJECT

public:
    ReportWatch(WatchPlan plan, SecretSource& secrets, ReportObserver& observer,
                RunClock* clock = nullptr, QObject* parent = nullptr);
    ~ReportWatch() override;

    // Listens at `address` for callbacks (ReportListener::listen, which raises "Can't listen
    // at ADDR:PORT: REASON"): the token of an attempt still sought, with a state where its
    // gate's reportfield says, is answered 200 and told as a report when its state changed;
    // any other token 404, a callback without a state 400.
    void listen(const ListenAddress& address, ListenerLimits limits = {});
    // Listens no more, and follows the record no more; the polls go on.
    void stopListening();
    // The listener's port; 0 before listen().
    [[nodiscard]] std::uint16_t listeningPort() const noexcept;

    // Seeks the report of `attempt`: by polling when its gate (the first of its name) has a
    // statuspath and the attempt an id, by callback when it has a token. False, and nothing
    // is sought, when neither, when its gate is gone or its report keys cannot be used (said
    // as a problem), when its report is already final, and when its gate's statusfor has
    // passed.
    bool await(AwaitedReport attempt);

    // Reads the record for the attempts of the last statusfor seconds (the longest of the
    // gates') that a gate took and whose report is not final, and seeks them, and after the
    // first time whatever it holds anew: the reports that another program recorded change
    // the latest known silently. With `keepFollowing`, every 2 s and whenever a callback
    // brings a token that no attempt holds.
    void followRecord(bool keepFollowing);

    // The attempts still sought: no final report, within statusfor.
    [[nodiscard]] std::size_t awaiting() const noexcept;
    // Every attempt awaited, that has no final report: those still sought and those past
    // their statusfor, in the order awaited.
    [[nodiscard]] std::vector<AwaitedReport> withoutFinalReport() const;

    // No new status request starts; those under way end unheard.
    void stop();

signals:
    // awaiting() has come to 0.
    void settled();

private:
    struct Entry;

    [[nodiscard]] RunClock::TimePoint steady(std::chrono::system_clock::time_point at) const;
    [[nodiscard]] std::chrono::sys_seconds today() const;
    void scheduleNext(Entry& entry, std::optional<RunClock::TimePoint> notBefore = std::nullopt);
    void pump();
    void startPoll(std::uint64_t key);
    void pollEnded(const AttemptReport& report);
    void tell(Entry& entry, ReportKind kind, const std::string& state);
    void say(Entry& entry, const std::string& message);
    // Seeks the entry no more: `final` when its report is, else it stays without one.
    void finish(std::uint64_t key, bool final);
    void expireDue();
    void ring();
    [[nodiscard]] int callback(std::string_view token, const Callback& callback);
    [[nodiscard]] bool recordHolds(const Entry& entry);
    void learn(bool first);

    WatchPlan m_plan;
    SecretSource& m_secrets;
    ReportObserver& m_observer;
    std::unique_ptr<RunClock> m_systemClock;
    RunClock& m_clock;
    AsyncClientSocket m_socket;
    std::unique_ptr<ReportListener> m_listener;
    QTimer m_follow;
    QTimer m_wake;

    std::map<std::uint64_t, std::unique_ptr<Entry>> m_entries;   // by key, in the order awaited
    std::unordered_map<std::string, std::uint64_t> m_byToken;    // token hash -> key
    std::unordered_map<std::string, std::uint64_t> m_byId;       // gate, NUL, id -> key
    std::multimap<RunClock::TimePoint, std::uint64_t> m_due;     // polls by their time
    std::multimap<RunClock::TimePoint, std::uint64_t> m_ends;    // statusfor's end
    std::unordered_map<std::uint64_t, std::uint64_t> m_inFlight; // poll tag -> key
    std::uint64_t m_nextKey = 1;
    std::uint64_t m_nextTag = 1;
    bool m_stopped = false;
    std::size_t m_awaiting = 0;

    // what the record was when last read or checked
    struct RecordState {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
    };
    RecordState m_record;
    std::optional<std::chrono::sys_seconds> m_readSince;
};

} // namespace telvoro
