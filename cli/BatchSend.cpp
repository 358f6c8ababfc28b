/*
 * Sends one message to a list of recipients from the event loop, within a limit on attempts at
 * once and, if the plan sets one, a rate. wake() asks for a pass of process(), which settles the
 * reports queued in m_ended and then lets pump() start retries, failover steps and new recipients.
 * A number lives in m_numbers from admit() to endNumber(), its attempts in m_attempts under the
 * tag by which a report finds them. start() sets off the first pass; finished() is emitted once
 * nothing is under way, waiting or queued and the source has ended or stop() was called.
 */
#include "cli/BatchSend.h"

#include "batch/Failover.h"
#include "cli/RecipientSource.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/ClientSocket.h"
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

namespace telvoro::cli {
namespace {

// The secrets of a run: each gate's asked for once, its failure too, so that a list of
// thousands reads the keyring, the environment or the file once a gate.
class SecretsOfRun final : public SecretSource {
public:
    explicit SecretsOfRun(SecretSource& source) : m_source(source) {}

    std::string secretOf(const Gateway& gate) override {
        // two records of one name may keep their secrets in different places
        std::string key(gate.name.view());
        // The zero byte keeps the two parts apart: without it, name "ab" with secret "c" and name
        // "a" with secret "bc" would share one entry.
        key.append(1, '\0').append(gate.secret.view());
        auto found = m_known.find(key);
        if (found == m_known.end()) {
            Known known;
            try {
                known = m_source.secretOf(gate);
            } catch (const std::runtime_error& error) {
                // Only a runtime_error is kept. Another exception passes through before anything
                // is stored, so the next call asks the source again.
                known = Failed{error.what()};
            }
            found = m_known.emplace(std::move(key), std::move(known)).first;
        }
        if (const auto* failed = std::get_if<Failed>(&found->second)) {
            throw std::runtime_error(failed->message);
        }
        return std::get<std::string>(found->second);
    }

private:
    // A type of its own, so that the variant tells an error's text from a secret, both being
    // strings.
    struct Failed {
        std::string message;
    };
    using Known = std::variant<std::string, Failed>;

    SecretSource& m_source;
    std::map<std::string, Known> m_known;
};

// The report that the first of `reports` with the least good outcome is.
[[nodiscard]] const AttemptReport& leastGoodOf(std::span<const AttemptReport> reports) {
    // Needs at least one report, since max_element of an empty range gives its end. Among equal
    // outcomes it gives the first.
    return *std::ranges::max_element(reports, {}, &AttemptReport::outcome);
}

} // namespace

// What sendmessage hands over for one number's step, passed on to the socket with a tag of
// its own in the terms, and kept for the attempt's second try.
class BatchSend::TaggingSocket final : public ClientSocket {
public:
    TaggingSocket(BatchSend& run, std::uint64_t number) : m_run(run), m_number(number) {}

    void deactivate() override { m_run.m_socket.deactivate(); }
    void setHost(std::string_view host) override {
        m_attempt.host = host;
        m_run.m_socket.setHost(host);
    }
    void setPort(std::uint16_t port) override {
        m_attempt.port = port;
        m_run.m_socket.setPort(port);
    }
    void setDelivery(const DeliveryTerms& terms) override {
        m_attempt.terms = terms;
        // The tag is new for each attempt, so that attempts under way for one number, or for
        // several, are told apart when their reports come.
        m_attempt.terms.tag = m_run.m_nextTag++;
        m_run.m_socket.setDelivery(m_attempt.terms);
    }
    void setSecretBytes(std::vector<ByteRange> ranges) override {
        m_run.m_socket.setSecretBytes(std::move(ranges));
    }
    void activate(std::string request) override {
        m_attempt.number = m_number;
        // Copied before the request is moved into the socket, because retry() may have to hand
        // over the same bytes again.
        m_attempt.request = request;
        m_run.m_socket.activate(std::move(request));
        // counted once the socket has it: an activation that raises started nothing
        ++m_run.m_busy;
        // Lets stepEnded() wait for the last attempt of the step, however many sendmessage()
        // activates.
        ++m_run.m_numbers.at(m_number).underWay;
        m_run.m_attempts.emplace(m_attempt.terms.tag, std::move(m_attempt));
        m_attempt = Attempt{};
    }

private:
    BatchSend& m_run;
    std::uint64_t m_number;
    Attempt m_attempt;
};

BatchSend::BatchSend(BatchPlan plan, RecipientSource& source, AsyncClientSocket& socket,
                     SecretSource& secrets, BatchObserver& observer, QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_source(source), m_socket(socket),
      m_secrets(std::make_unique<SecretsOfRun>(secrets)), m_observer(observer),
      m_coder(sendConverter()) {
    m_wake.setSingleShot(true);
    m_wake.setInterval(0);
    connect(&m_wake, &QTimer::timeout, this, &BatchSend::process);
    m_rateTimer.setSingleShot(true);
    m_rateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_rateTimer, &QTimer::timeout, this, &BatchSend::process);
    // The report is only queued here. Even one that arrives while activate() is still running is
    // looked up later, when the attempt stands in m_attempts.
    connect(&m_socket, &AsyncClientSocket::attemptEnded, this, [this](const AttemptReport& report) {
        m_ended.push_back(report);
        wake();
    });
    connect(&m_source, &RecipientSource::readable, this, &BatchSend::wake);
}

BatchSend::~BatchSend() = default;

void BatchSend::start() {
    // Makes the first attempt due at once, whatever the rate.
    m_nextStart = std::chrono::steady_clock::now();
    wake();
}

void BatchSend::stop() {
    // Attempts already with the socket are not cut off: m_busy keeps the run open until their
    // reports are in.
    m_stopping = true;
    m_source.stopWaiting();
    wake();
}

void BatchSend::wake() {
    // Several calls before the timer fires lead to one pass, and the caller's own stack never runs
    // process().
    if (!m_wake.isActive()) {
        m_wake.start();
    }
}

// Runs from the event loop only, and not again inside itself: a keyring read while a step
// starts runs a loop of its own, from which the reports that it delivers wait in m_ended.
void BatchSend::process() {
    if (m_processing) {
        // The nested call leaves its work to the outer one, whose loop goes round again.
        m_again = true;
        return;
    }
    m_processing = true;
    do {
        m_again = false;
        // Reports go first: they free places under the parallel limit, and may queue retries or
        // steps for the pump() or giveUpWaiting() that follows.
        while (!m_ended.empty()) {
            const AttemptReport report = std::move(m_ended.front());
            m_ended.pop_front();
            attemptEnded(report);
        }
        if (m_stopping) {
            giveUpWaiting();
        } else {
            pump();
        }
    } while (m_again || !m_ended.empty());
    m_processing = false;
    finishIfDone();
}

void BatchSend::pump() {
    // The limit is checked before a step and not before each of its attempts, so a step that
    // activates several can take m_busy past it. Retries and failover steps come before new
    // recipients, so that numbers already begun are finished first.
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
            // Nothing to start for now; the source's readable signal or the next report wakes the
            // run again.
            return;
        }
    }
}

// Whether an attempt may start now; when not, the pump is woken once one may.
bool BatchSend::rateAllows() {
    if (!m_plan.rate) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextStart) {
        return true;
    }
    if (!m_rateTimer.isActive()) {
        // Rounded up to whole milliseconds, as rounding down could fire the timer before the start
        // is due: 12.3 ms becomes 13.
        m_rateTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_nextStart - now));
    }
    return false;
}

void BatchSend::takeStart() {
    if (m_plan.rate) {
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / *m_plan.rate));
        // Counts from now when the run is behind, so that idle time saves up no burst. At a rate
        // of 4 the interval is 250 ms: a start due at 10.00 s but made at 10.30 s puts the next at
        // 10.55 s, not 10.25 s.
        m_nextStart = std::max(m_nextStart, std::chrono::steady_clock::now()) + interval;
    }
}

BatchSend::Number BatchSend::detected(Recipient recipient) const {
    Number number;
    number.values = m_plan.message;
    number.values.phoneNumber = toWindows1251(recipient.number);
    // Comes before gatesToTry(), which chooses from the values as detection leaves them. The
    // recipient is moved last, since its number is read above.
    detectOperator(*m_plan.operators, number.values, {m_plan.gateways, m_plan.region});
    number.gates = gatesToTry(number.values, m_plan.gate, m_plan.failover);
    number.recipient = std::move(recipient);
    return number;
}

std::string BatchSend::duplicateKey(const Number& number) const {
    const std::string_view firstGate =
        number.gates.empty() ? std::string_view() : std::string_view(number.gates.front());
    // The number is read in the region that goes with its first gate, so detected() has to have
    // filled the gates before.
    return numberKey(number.recipient.number,
                     fromWindows1251(numberRegion(*m_plan.gateways, firstGate, m_plan.region)));
}

void BatchSend::admit(Recipient recipient) {
    if (!recipient.problem.empty()) {
        ++m_tally.failed;
        m_observer.problem(recipient);
        return;
    }
    Number number = detected(std::move(recipient));
    // The key is entered before anything is sent, so a later row of the same number is a duplicate
    // even if the first one fails. Rows with a problem have returned above and leave no key.
    if (!m_seen.insert(duplicateKey(number)).second) {
        ++m_tally.duplicates;
        m_observer.duplicate(number.recipient);
        return;
    }
    const std::uint64_t id = m_nextId++;
    auto& admitted = m_numbers.emplace(id, std::move(number)).first->second;
    if (admitted.gates.empty()) {
        const std::string operatorName = fromWindows1251(admitted.values.operatorName);
        const AttemptReport report =
            reportBeforeSending(nullptr, "",
                                operatorName.empty() ? "No operator's prefix matches the number"
                                                     : "Operator " + operatorName + " has no gate");
        m_observer.attemptEnded(admitted.recipient, admitted.values.operatorName, report);
        // endNumber() needs a report to judge the number by, and no attempt will bring one here.
        admitted.reports.push_back(report);
        endNumber(id);
        return;
    }
    startStep(id);
}

void BatchSend::startStep(std::uint64_t id) {
    takeStart();
    Number& number = m_numbers.at(id);
    // Drops the reports of the gate before, so that the failover decision and the final outcome
    // rest on this step alone.
    number.reports.clear();
    number.values.gateText = number.gates[number.step];
    TaggingSocket socket(*this, id);
    try {
        sendmessage(*m_plan.gateways, number.values, m_coder, m_encoder, socket,
                    m_plan.catalogueDirectory, *m_secrets);
    } catch (const std::exception& error) {
        // Attempts that sendmessage() activated before it raised go on. This report joins theirs,
        // and the step ends when the last of them does.
        const std::string& gateText = number.values.gateText;
        const AttemptReport report =
            reportBeforeSending(firstGateNamed(*m_plan.gateways, gateText), gateText, error.what());
        m_observer.attemptEnded(number.recipient, number.values.operatorName, report);
        number.reports.push_back(report);
    }
    // Nothing is under way, so no report will come to end the step. The number may be erased in
    // this call, and must not be used after it.
    if (number.underWay == 0) {
        stepEnded(id);
    }
}

void BatchSend::retry(std::uint64_t tag) {
    takeStart();
    const Attempt& attempt = m_attempts.at(tag);
    try {
        m_socket.setHost(attempt.host);
        m_socket.setPort(attempt.port);
        // The kept terms carry the first try's tag, so the second report finds the same entry of
        // m_attempts.
        m_socket.setDelivery(attempt.terms);
        m_socket.activate(attempt.request);
        ++m_busy;
    } catch (const std::exception& error) {
        // ends as an attempt does, through the queue
        AttemptReport report = attempt.refusal;
        report.outcome = Outcome::notDelivered;
        report.message = error.what();
        m_ended.push_back(std::move(report));
        // Counted although nothing started, because attemptEnded() takes one off m_busy for this
        // report as for the others.
        ++m_busy;
    }
}

void BatchSend::attemptEnded(const AttemptReport& report) {
    const auto found = m_attempts.find(report.tag);
    if (found == m_attempts.end()) {
        return;
    }
    // An attempt that waits for its second try holds no place under the parallel limit, but stays
    // in underWay, so its number can't end meanwhile.
    --m_busy;
    Attempt& attempt = found->second;
    Number& number = m_numbers.at(attempt.number);
    m_observer.attemptEnded(number.recipient, number.values.operatorName, report);
    // An attempt gets one second try at most, and none after stop().
    if (!attempt.retried && !m_stopping) {
        const auto delay =
            retryDelay(report, attempt.terms.timeoutSeconds, std::chrono::system_clock::now());
        if (delay) {
            attempt.retried = true;
            attempt.refusal = report;
            m_observer.retrying(number.recipient, report, *delay);
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            const std::uint64_t tag = report.tag;
            connect(timer, &QTimer::timeout, this, [this, tag, timer] {
                // Taken out of m_waiting first, so that giveUpWaiting() won't delete a timer that
                // has fired. deleteLater() is used because the timer is still emitting its signal.
                m_waiting.erase(tag);
                timer->deleteLater();
                m_readyRetries.push_back(tag);
                wake();
            });
            timer->start(*delay);
            m_waiting.emplace(tag, timer);
            return;
        }
    }
    number.reports.push_back(report);
    // Copied out, as the attempt is gone after the erase.
    const std::uint64_t id = attempt.number;
    m_attempts.erase(found);
    if (--number.underWay == 0) {
        stepEnded(id);
    }
}

void BatchSend::stepEnded(std::uint64_t id) {
    Number& number = m_numbers.at(id);
    // With two gates, step 0 has another to go to (1 < 2) and step 1 has none (2 < 2 is false).
    const bool more = number.step + 1 < number.gates.size();
    if (more && !m_stopping && std::ranges::all_of(number.reports, allowsFailover)) {
        const std::string& next = number.gates[number.step + 1];
        for (const AttemptReport& report : number.reports) {
            m_observer.failingOver(number.recipient, report, next);
        }
        ++number.step;
        // Queued rather than started here, so that the next gate too waits for a free place and
        // for the rate. The reports stay until startStep() clears them, in case stop() ends the
        // number first.
        m_readySteps.push_back(id);
        return;
    }
    endNumber(id);
}

void BatchSend::endNumber(std::uint64_t id) {
    const auto found = m_numbers.find(id);
    const Number& number = found->second;
    const AttemptReport& worst = leastGoodOf(number.reports);
    // A number counts once in the tally, by its worst report, however many attempts it took.
    m_tally.count(worst.outcome);
    m_observer.numberEnded(number.recipient, number.reports, worst);
    m_numbers.erase(found);
}

// After stop(): a number that waits for a second try or another gate ends with what it has.
void BatchSend::giveUpWaiting() {
    for (const auto& [tag, timer] : m_waiting) {
        // A deleted timer can't fire any more. Its tag joins the retries that were already due,
        // and the loop below ends both kinds alike.
        delete timer;
        m_readyRetries.push_back(tag);
    }
    m_waiting.clear();
    for (const std::uint64_t tag : m_readyRetries) {
        const auto found = m_attempts.find(tag);
        Number& number = m_numbers.at(found->second.number);
        // The refusal that asked for the second try becomes the attempt's final report. m_busy is
        // left alone, since attemptEnded() lowered it when the refusal came.
        number.reports.push_back(found->second.refusal);
        const std::uint64_t id = found->second.number;
        m_attempts.erase(found);
        // If other attempts of the number are still with the socket, the last of their reports
        // ends it through stepEnded().
        if (--number.underWay == 0) {
            endNumber(id);
        }
    }
    m_readyRetries.clear();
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
    if (!m_stopping && !m_source.ended()) {
        return;
    }
    // what an interrupted run leaves: counted as the numbers it would have been
    while (auto recipient = m_source.next()) {
        if (!recipient->problem.empty()) {
            ++m_tally.failed;
            m_observer.problem(*recipient);
        } else if (!m_seen.insert(duplicateKey(detected(*recipient))).second) {
            ++m_tally.duplicates;
            m_observer.duplicate(*recipient);
        } else {
            // Keys go on being entered here, so two unsent rows of one number count as one not
            // started and one duplicate.
            ++m_tally.notStarted;
            m_observer.notStarted(*recipient);
        }
    }
    m_finished = true;
    emit finished();
}

} // namespace telvoro::cli
