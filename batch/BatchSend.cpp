/*
 * Drives a run as a state machine on the event loop: signals and the clock merely note what
 * happened and call wake(), and process() does the work. A number goes from admit() through
 * startStep() and startDelivery() to the socket; its reports come back through m_ended to
 * attemptEnded(), and stepEnded() then queues it for its next gate or ends it. An attempt due a
 * second try rests in m_waiting, then in m_readyRetries. The queues hold ids and tags that are
 * looked up in m_numbers and m_attempts, so an entry must stay there as long as a queue names it.
 */
#include "batch/BatchSend.h"

#include "batch/Failover.h"
#include "batch/RecipientSource.h"
#include "batch/RunPlan.h"
#include "batch/RunSecrets.h"
#include "batch/TextTemplate.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "dispatch/MessageLength.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"
#include "numbers/NumberKey.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

namespace telvoro {
namespace {

// The report that the first of `reports` with the least good outcome is.
[[nodiscard]] const AttemptReport& leastGoodOf(std::span<const AttemptReport> reports) {
    // The first of equals wins. `reports` must not be empty, as the result is dereferenced: a
    // number needs a report before endNumber().
    return *std::ranges::max_element(reports, {}, &AttemptReport::outcome);
}

} // namespace

BatchSend::BatchSend(BatchPlan plan, RecipientSource& source, AsyncClientSocket& socket,
                     SecretSource& secrets, BatchObserver& observer, RunClock* clock,
                     QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_source(source), m_socket(socket),
      m_systemClock(clock != nullptr ? nullptr : systemRunClock()),
      m_clock(clock != nullptr ? *clock : *m_systemClock),
      m_secrets(std::make_unique<SecretsOfRun>(secrets)), m_observer(observer),
      m_coder(sendConverter()) {
    m_nextTag = std::max<std::uint64_t>(m_plan.firstTag, 1);
    // Fires once control is back in the event loop, so that several wakes before then come to one
    // process().
    m_wake.setSingleShot(true);
    m_wake.setInterval(0);
    connect(&m_wake, &QTimer::timeout, this, &BatchSend::process);
    // The report is queued, not handled here: handling it could start new attempts on the socket
    // while it is still emitting this signal.
    connect(&m_socket, &AsyncClientSocket::attemptEnded, this, [this](const AttemptReport& report) {
        m_ended.push_back(report);
        wake();
    });
    connect(&m_source, &RecipientSource::readable, this, &BatchSend::wake);
}

// A clock of the caller's may outlive the run.
BatchSend::~BatchSend() {
    m_clock.ringAt({}, {});
}

void BatchSend::start() {
    m_nextStart = m_clock.now();
    wake();
}

void BatchSend::stop() {
    // Set before the source is told, so that whatever that sets off already finds the run
    // stopping.
    m_stopping = true;
    m_source.stopWaiting();
    wake();
}

void BatchSend::wake() {
    if (!m_wake.isActive()) {
        m_wake.start();
    }
}

// Runs from the event loop only, and not again inside itself: a keyring read while a step
// starts runs a loop of its own, from which the reports that it delivers wait in m_ended.
void BatchSend::process() {
    // The outer call goes round once more for this note, so a wake that comes during a nested loop
    // is not lost.
    if (m_processing) {
        m_again = true;
        return;
    }
    m_processing = true;
    do {
        m_again = false;
        m_rateWaits = false;
        // Reports come first: they free slots and queue next gates, which pump() can then use in
        // the same round.
        while (!m_ended.empty()) {
            const AttemptReport report = std::move(m_ended.front());
            m_ended.pop_front();
            attemptEnded(report);
        }
        if (m_stopping) {
            giveUpWaiting();
        } else {
            takeDueRetries();
            pump();
        }
    } while (m_again || !m_ended.empty());
    m_processing = false;
    ringForNextWait();
    // Comes last, as it may emit `finished`; nothing of the run is touched after that.
    finishIfDone();
}

void BatchSend::pump() {
    // The rate is asked only when a slot is free. With none free, the end of an attempt wakes the
    // run, and no ring of the clock is needed for the rate. Second tries go before next gates, and
    // those before new numbers, so that numbers already begun are finished before more are held in
    // memory.
    while (m_busy < m_plan.parallel && rateAllows()) {
        if (!m_readyRetries.empty()) {
            const std::uint64_t tag = m_readyRetries.front();
            m_readyRetries.pop_front();
            retry(tag);
        } else if (!m_readySteps.empty()) {
            const std::uint64_t id = m_readySteps.front();
            m_readySteps.pop_front();
            startStep(id);
        } else if (auto recipient = m_source.next()) {
            admit(std::move(*recipient));
        } else {
            return;
        }
    }
}

// Whether an attempt may start now; when not, the run is woken once one may.
bool BatchSend::rateAllows() {
    if (!m_plan.rate || m_clock.now() >= m_nextStart) {
        return true;
    }
    m_rateWaits = true;
    return false;
}

void BatchSend::takeStart() {
    if (m_plan.rate) {
        const auto interval = std::chrono::duration_cast<RunClock::TimePoint::duration>(
            std::chrono::duration<double>(1.0 / *m_plan.rate));
        // Counts from the later of the due time and now, so that idle time is not saved up for a
        // burst. At a rate of 4 the interval is 0.25 s: a start due at 10.0 s but made at 12.0 s
        // puts the next at 12.25 s, not 10.25 s.
        m_nextStart = std::max(m_nextStart, m_clock.now()) + interval;
    }
}

void BatchSend::takeDueRetries() {
    const auto now = m_clock.now();
    // The map is ordered by time, so the first entry not yet due ends the search.
    while (!m_waiting.empty() && m_waiting.begin()->first <= now) {
        m_readyRetries.push_back(m_waiting.begin()->second);
        m_waiting.erase(m_waiting.begin());
    }
}

void BatchSend::ringForNextWait() {
    std::optional<RunClock::TimePoint> next;
    if (!m_waiting.empty()) {
        next = m_waiting.begin()->first;
    }
    // The rate's time counts only if pump() stopped for it; otherwise the clock would wake a run
    // that has nothing to start.
    if (m_rateWaits && (!next || m_nextStart < *next)) {
        next = m_nextStart;
    }
    if (next) {
        m_clock.ringAt(*next, [this] { wake(); });
    } else {
        m_clock.ringAt({}, {});
    }
}

BatchSend::Number BatchSend::detected(Recipient recipient) const {
    Number number;
    number.values = m_plan.message;
    number.values.phoneNumber = toWindows1251(recipient.number);
    detectOperator(*m_plan.operators, number.values, {m_plan.gateways, m_plan.region});
    // Comes after detectOperator(), since the gates are chosen from the values that it fills in.
    number.gates = gatesToTry(number.values, m_plan.gate, m_plan.failover);
    number.recipient = std::move(recipient);
    return number;
}

std::string BatchSend::keyRegion(const Number& number) const {
    const std::string_view firstGate =
        number.gates.empty() ? std::string_view() : std::string_view(number.gates.front());
    return fromWindows1251(numberRegion(*m_plan.gateways, firstGate, m_plan.region));
}

// The order of the tests decides how a number is counted. Its key is recorded before the stop list
// and the resumed run are asked, so a stop-listed number given twice counts once as stop-listed
// and once as a duplicate.
bool BatchSend::leaveOut(const Recipient& recipient, std::string_view region) {
    if (!recipient.problem.empty()) {
        ++m_tally.failed;
        m_observer.problem(recipient);
        return true;
    }
    if (!m_seen.insert(numberKey(recipient.number, region)).second) {
        ++m_tally.duplicates;
        m_observer.duplicate(recipient);
        return true;
    }
    if (m_plan.stopList != nullptr && m_plan.stopList->contains(recipient.number, region)) {
        ++m_tally.stopListed;
        m_observer.stopListed(recipient);
        return true;
    }
    if (m_plan.resumedAs) {
        if (const auto how = m_plan.resumedAs(recipient)) {
            ++m_tally.resumed[static_cast<std::size_t>(*how)];
            m_observer.resumed(recipient, *how);
            return true;
        }
    }
    return false;
}

void BatchSend::admit(Recipient recipient) {
    Number number = detected(std::move(recipient));
    if (leaveOut(number.recipient, keyRegion(number))) {
        return;
    }
    if (m_plan.textTemplate) {
        number.recipient.text = m_plan.textTemplate->expand(number.recipient.cells);
        number.values.messageText = *number.recipient.text;
    }
    const std::uint64_t id = m_nextId++;
    auto& admitted = m_numbers.emplace(id, std::move(number)).first->second;
    // Without a gate nothing goes to the socket: the number takes no slot and no start of the
    // rate, and ends at once with this one report.
    if (admitted.gates.empty()) {
        const AttemptReport report =
            reportBeforeSending(nullptr, "", noGateReason(admitted.values));
        m_observer.attemptEnded(admitted.recipient, admitted.values.operatorName, report);
        admitted.reports.push_back(report);
        endNumber(id);
        return;
    }
    startStep(id);
}

void BatchSend::startStep(std::uint64_t id) {
    takeStart();
    Number& number = m_numbers.at(id);
    // The reports of the gate before are dropped here and not when its step ends, because
    // giveUpWaiting() may still need them to end the number.
    number.reports.clear();
    number.values.gateText = number.gates[number.step];
    try {
        Composition composition =
            composeDeliveries(*m_plan.gateways, number.values, m_coder, m_encoder,
                              m_plan.catalogueDirectory, *m_secrets, m_plan.reportLinks);
        for (Delivery& delivery : composition.deliveries) {
            startDelivery(id, std::move(delivery));
        }
        // Raised only after the deliveries composed before the failure have started; the catch
        // below adds it to the step as a report beside theirs.
        composition.raiseFailure();
    } catch (const std::exception& error) {
        const std::string& gateText = number.values.gateText;
        const AttemptReport report =
            reportBeforeSending(firstGateNamed(*m_plan.gateways, gateText), gateText, error.what());
        m_observer.attemptEnded(number.recipient, number.values.operatorName, report);
        number.reports.push_back(report);
    }
    // With nothing handed over, no report will come to end the step. If one delivery started
    // before a failure, underWay is 1 and the step ends with that delivery's report.
    if (number.underWay == 0) {
        stepEnded(id);
    }
}

// Kept for a second try, and told apart from the others by a tag of its own.
void BatchSend::startDelivery(std::uint64_t id, Delivery delivery) {
    if (m_plan.timeoutSeconds) {
        delivery.terms.timeoutSeconds = *m_plan.timeoutSeconds;
    }
    const std::uint64_t tag = m_nextTag++;
    delivery.terms.tag = tag;
    const Number& number = m_numbers.at(id);
    m_observer.attemptStarting(number.recipient, number.values.operatorName, delivery);
    // A report that arrives during start() waits in m_ended, so the attempt is in m_attempts
    // before its tag is looked up.
    m_socket.start(delivery);
    // counted once the socket has it: a start that raises started nothing
    ++m_busy;
    ++m_numbers.at(id).underWay;
    Attempt attempt;
    attempt.number = id;
    attempt.delivery = std::move(delivery);
    m_attempts.emplace(tag, std::move(attempt));
}

// Sends the kept delivery again under its old tag. The number's underWay is not raised, as the
// first try was never taken off it.
void BatchSend::retry(std::uint64_t tag) {
    takeStart();
    const Attempt& attempt = m_attempts.at(tag);
    try {
        const Number& number = m_numbers.at(attempt.number);
        m_observer.attemptStarting(number.recipient, number.values.operatorName, attempt.delivery);
        m_socket.start(attempt.delivery);
        ++m_busy;
    } catch (const std::exception& error) {
        // ends as an attempt does, through the queue
        AttemptReport report = attempt.refusal;
        // Built from the kept refusal, so it carries the tag by which attemptEnded() finds the
        // attempt. m_busy is raised although the socket has nothing, because attemptEnded() lowers
        // it again; `retried` is already set, so no third try follows.
        report.outcome = Outcome::notDelivered;
        report.message = error.what();
        m_ended.push_back(std::move(report));
        ++m_busy;
    }
}

void BatchSend::attemptEnded(const AttemptReport& report) {
    const auto found = m_attempts.find(report.tag);
    if (found == m_attempts.end()) {
        return;
    }
    // The slot is free even while a second try waits, so other numbers can use it; underWay still
    // counts the attempt, which keeps the number from ending meanwhile.
    --m_busy;
    Attempt& attempt = found->second;
    Number& number = m_numbers.at(attempt.number);
    m_observer.attemptEnded(number.recipient, number.values.operatorName, report);
    if (!attempt.retried && !m_stopping) {
        const auto delay =
            retryDelay(report, attempt.delivery.terms.timeoutSeconds, m_clock.date());
        if (delay) {
            attempt.retried = true;
            attempt.refusal = report;
            m_observer.retrying(number.recipient, report, *delay);
            m_waiting.emplace(m_clock.now() + *delay, report.tag);
            return;
        }
    }
    number.reports.push_back(report);
    // Copied first, as `attempt` is gone once its entry is erased.
    const std::uint64_t id = attempt.number;
    m_attempts.erase(found);
    if (--number.underWay == 0) {
        stepEnded(id);
    }
}

void BatchSend::stepEnded(std::uint64_t id) {
    Number& number = m_numbers.at(id);
    const bool more = number.step + 1 < number.gates.size();
    // One report that does not allow failover keeps the message from the next gate, whatever the
    // step's other reports say. With two gates, step 0 has a next one (0 + 1 < 2) and step 1 has
    // none.
    if (more && !m_stopping && std::ranges::all_of(number.reports, allowsFailover)) {
        const std::string& next = number.gates[number.step + 1];
        for (const AttemptReport& report : number.reports) {
            m_observer.failingOver(number.recipient, report, next);
        }
        ++number.step;
        // Queued rather than started here, so that pump() holds it to the free slots and the rate.
        m_readySteps.push_back(id);
        return;
    }
    endNumber(id);
}

void BatchSend::endNumber(std::uint64_t id) {
    const auto found = m_numbers.find(id);
    const Number& number = found->second;
    const AttemptReport& worst = leastGoodOf(number.reports);
    m_tally.count(worst.outcome);
    m_observer.numberEnded(number.recipient, number.reports, worst);
    // Erased last: `worst` and the observer's arguments refer into this entry.
    m_numbers.erase(found);
}

// After stop(): a number that waits for a second try or another gate ends with what it has.
void BatchSend::giveUpWaiting() {
    // Waiting and ready second tries end alike, so they are joined and dealt with in one loop.
    for (const auto& [due, tag] : m_waiting) {
        m_readyRetries.push_back(tag);
    }
    m_waiting.clear();
    for (const std::uint64_t tag : m_readyRetries) {
        const auto found = m_attempts.find(tag);
        Number& number = m_numbers.at(found->second.number);
        // The refusal of the first try becomes the attempt's final report. If other attempts of
        // the number are still in the socket, it ends when the last of them reports.
        number.reports.push_back(found->second.refusal);
        const std::uint64_t id = found->second.number;
        m_attempts.erase(found);
        if (--number.underWay == 0) {
            endNumber(id);
        }
    }
    m_readyRetries.clear();
    // These still hold the reports of the step that ended, as startStep() has not cleared them.
    for (const std::uint64_t id : m_readySteps) {
        endNumber(id);
    }
    m_readySteps.clear();
}

void BatchSend::finishIfDone() {
    if (m_finished || m_busy > 0 || !m_waiting.empty() || !m_readySteps.empty() ||
        !m_readyRetries.empty() || !m_ended.empty()) {
        return;
    }
    // The source may have more to give later; its `readable` wakes the run then.
    if (!m_stopping && !m_source.ended()) {
        return;
    }
    // what an interrupted run leaves: counted as the numbers it would have been
    while (auto recipient = m_source.next()) {
        // Put through the same tests as a number to be sent, so that a duplicate or a stop-listed
        // number is not counted as not started. detected() gets a copy, since the recipient is
        // still needed.
        if (!leaveOut(*recipient, keyRegion(detected(*recipient)))) {
            ++m_tally.notStarted;
            m_observer.notStarted(*recipient);
        }
    }
    // Set before the signal, so that a later process() cannot emit it a second time.
    m_finished = true;
    emit finished();
}

} // namespace telvoro
