#pragma once

#include "answer/AttemptReport.h"
#include "batch/RecipientList.h"
#include "batch/RunClock.h"
#include "batch/RunReport.h"
#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/Delivery.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageValues.h"
#include "dispatch/ReportLinks.h"
#include "stoplist/StopList.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace telvoro {

class AsyncClientSocket;
class RecipientSource;
class TextTemplate;

// How one send goes to its numbers.
struct BatchPlan {
    const OperatorTable* operators = nullptr;
    const GatewayTable* gateways = nullptr;
    std::string catalogueDirectory;  // ending in its separator; empty: the working directory
    MessageValues message;           // the text and the options; number and gate set per number
    std::optional<std::string> gate; // Windows-1251; nullopt: each number's own (auto)
    bool failover = false;
    std::size_t parallel = 4;          // attempts under way at once
    std::optional<double> rate;        // attempts started a second; nullopt: as fast as they go
    std::optional<int> timeoutSeconds; // in place of each gate's own timeout; nullopt: theirs
    std::string region; // --region, in capitals, in place of each gate's own; empty: theirs
    ReportLinks* reportLinks = nullptr; // what {reporturl} stands for; must outlive the run

    // -- numbers left out, and each number's own text
    const StopList* stopList = nullptr; // numbers never sent to; null: none
    // Each number's text, made from its line's cells (Recipient::text); null: message's
    std::shared_ptr<const TextTemplate> textTemplate;
    // How the run that this one resumes left a number that is not sent again; nullopt for one
    // that is sent. Empty: a run of its own.
    std::function<std::optional<Resumed>(const Recipient&)> resumedAs;
    // The tag of the run's first delivery, each next one the next number: a resumed run goes
    // on after the tags of the run it resumes, so that the record tells every request of the
    // run apart.
    std::uint64_t firstTag = 1;
};

// What a run tells as it goes: to the output, the list of failed numbers and the record.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // Every attempt as its outcome is known, also one that is tried again or failed over,
    // and a failure before anything was sent (a number without a gate among them). The
    // operator is the number's, as detected, in Windows-1251.
    virtual void attemptEnded(const Recipient& recipient, std::string_view operatorName,
                              const AttemptReport& report) = 0;
    // A 429 that the same gate gets once more after `delay`.
    virtual void retrying(const Recipient& recipient, const AttemptReport& report,
                          std::chrono::seconds delay) = 0;
    // An attempt after which the message goes on to the gate `next` (Windows-1251).
    virtual void failingOver(const Recipient& recipient, const AttemptReport& report,
                             std::string_view next) = 0;
    // A number has its outcome: `reports` are those of its last gate (several where records
    // share its name), `worst` the first of them with the least good outcome.
    virtual void numberEnded(const Recipient& recipient, std::span<const AttemptReport> reports,
                             const AttemptReport& worst) = 0;
    // A line of the list that names no number (its problem), a number given again, and one
    // that an interrupted run never started.
    virtual void problem(const Recipient& recipient) = 0;
    virtual void duplicate(const Recipient& recipient) = 0;
    virtual void notStarted(const Recipient& recipient) = 0;

    // A request is about to go out: the socket is given `delivery` right after, its terms'
    // tag the one that the attempt's report will carry (a second try after a 429 is told
    // again, with the same tag). Called before anything of it reaches the network, so that
    // a note of it kept here outlives a crash that follows.
    virtual void attemptStarting(const Recipient& /*recipient*/, std::string_view /*operatorName*/,
                                 const Delivery& /*delivery*/) {}
    // A number of the stop list, not sent to.
    virtual void stopListed(const Recipient& /*recipient*/) {}
    // A number that the resumed run left as `how`, not sent again.
    virtual void resumed(const Recipient& /*recipient*/, Resumed /*how*/) {}
};

// One message sent to the numbers of a source, on the event loop: at most plan.parallel
// attempts under way, started no faster than plan.rate; each number's gates as gatesToTry()
// gives them, the next one after a step whose every attempt allowsFailover(), a 429 tried
// once more through the same gate after retryDelay(); a number given again (by numberKey(), in
// the region of its first gate) is not sent again, nor one of plan.stopList, nor one that
// plan.resumedAs says the run it resumes left alone.
// The numbers are taken from the source as slots come free, so that a list of any length
// takes the memory of the attempts under way (and the numbers seen, which it keeps to find
// those given again).
//
// Each number's step starts the deliveries that composeDeliveries() gives for its gate, those
// before a composition failure too, over the socket, their attempts told apart by the terms'
// tag; the socket's `connected` must be wired to send the request. Each gate's secret is
// asked of `secrets` once for the run. The schedule (the rate, the wait for a second try)
// keeps `clock`'s time, which must outlive the run; without one, the system's.
class BatchSend final : public QObject {
    Q_OBJECT

public:
    BatchSend(BatchPlan plan, RecipientSource& source, AsyncClientSocket& socket,
              SecretSource& secrets, BatchObserver& observer, RunClock* clock = nullptr,
              QObject* parent = nullptr);
    ~BatchSend() override;

    // Starts from the event loop; `finished` follows once every number has its outcome.
    void start();
    // No new request starts: the attempts under way end as they do, a second try or another
    // gate that a number waits for does not come, and `finished` follows with the numbers
    // not started told (notStarted) and counted: those the source has at hand without
    // waiting (the rest of a file, what a pipe holds).
    void stop();

    [[nodiscard]] const RunTally& tally() const noexcept { return m_tally; }

signals:
    void finished();

private:
    // A number under way.
    struct Number {
        Recipient recipient;
        MessageValues values;               // detected; gateText the gate of the step under way
        std::vector<std::string> gates;     // gatesToTry()
        std::size_t step = 0;               // of gates
        std::size_t underWay = 0;           // the step's attempts handed over and not ended
        std::vector<AttemptReport> reports; // of the step that ended last, or is under way
    };
    // An attempt started, its delivery kept for its second try after a 429.
    struct Attempt {
        std::uint64_t number = 0;
        Delivery delivery;
        bool retried = false;
        AttemptReport refusal; // the 429, while the second try waits
    };

    void wake();
    void process();
    void pump();
    [[nodiscard]] bool rateAllows();
    // An attempt starts: the next may start 1/rate s later.
    void takeStart();
    // The number's values after detection (in plan.region, else its operator's gates'), and
    // its gates.
    [[nodiscard]] Number detected(Recipient recipient) const;
    // The region that the number's key is read in: plan.region, else its first gate's
    // (numberRegion()); UTF-8.
    [[nodiscard]] std::string keyRegion(const Number& number) const;
    // Deals with a number that is not sent: a line that names none, a duplicate, one of the
    // stop list (both by numberKey() in `region`), one that the resumed run left alone; false
    // for one to send.
    [[nodiscard]] bool leaveOut(const Recipient& recipient, std::string_view region);
    void admit(Recipient recipient);
    void startStep(std::uint64_t id);
    void startDelivery(std::uint64_t id, Delivery delivery);
    void retry(std::uint64_t tag);
    // The second tries whose time has come join those ready.
    void takeDueRetries();
    // Asks the clock to wake the run when the next of its waits ends.
    void ringForNextWait();
    void attemptEnded(const AttemptReport& report);
    void stepEnded(std::uint64_t id);
    void endNumber(std::uint64_t id);
    void giveUpWaiting();
    void finishIfDone();

    BatchPlan m_plan;
    RecipientSource& m_source;
    AsyncClientSocket& m_socket;
    std::unique_ptr<RunClock> m_systemClock; // when no clock was given
    RunClock& m_clock;
    std::unique_ptr<SecretSource> m_secrets; // asks `secrets` once a gate
    BatchObserver& m_observer;
    TCyrCoder m_coder;
    FormEncoder m_encoder;

    std::unordered_map<std::uint64_t, Number> m_numbers;         // under way, by their own id
    std::unordered_map<std::uint64_t, Attempt> m_attempts;       // handed over, by tag
    std::deque<std::uint64_t> m_readySteps;                      // numbers due at their next gate
    std::deque<std::uint64_t> m_readyRetries;                    // attempts due a second time
    std::multimap<RunClock::TimePoint, std::uint64_t> m_waiting; // attempts until Retry-After
    std::deque<AttemptReport> m_ended;                           // not yet dealt with
    std::unordered_set<std::string> m_seen;                      // every number's key taken
    std::size_t m_busy = 0;                                      // attempts in the socket
    std::uint64_t m_nextId = 1;
    std::uint64_t m_nextTag = 1;

    RunClock::TimePoint m_nextStart;
    bool m_rateWaits = false; // an attempt waits for the rate to allow its start
    QTimer m_wake;
    bool m_processing = false;
    bool m_again = false;
    bool m_stopping = false;
    bool m_finished = false;
    RunTally m_tally;
};

} // namespace telvoro
