#include "watch/ReportWatch.h"

#include "batch/Failover.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"
#include "history/SentLog.h"
#include "report/PollSchedule.h"
#include "report/ReportToken.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <sys/stat.h>

namespace telvoro {

struct ReportWatch::Entry {
    std::uint64_t key = 0;
    AwaitedReport attempt;
    const Gateway* gate = nullptr;
    ReportTerms terms;
    bool polled = false;              // its gate is asked, by the schedule
    bool inFlight = false;            // a status request is under way
    std::string lastProblem;          // said last; not said again until another comes
    std::chrono::sys_seconds until{}; // the end of statusfor
    bool ended = false;               // past statusfor, or given up: sought no more
    // its places in the watch's schedules, for the one that holds it
    std::optional<std::multimap<RunClock::TimePoint, std::uint64_t>::iterator> due;
    std::optional<std::multimap<RunClock::TimePoint, std::uint64_t>::iterator> end;
};

namespace {

constexpr std::chrono::seconds kFollowEvery(2);

[[nodiscard]] const Gateway* gateNamed(const GatewayTable& gateways, std::string_view utf8) {
    const std::string name = toWindows1251(utf8);
    const auto records = gateways.inUse();
    const auto found =
        std::ranges::find_if(records, [&](const Gateway& g) { return g.name == name; });
    return found == records.end() ? nullptr : &*found;
}

[[nodiscard]] std::string idKey(std::string_view gate, std::string_view id) {
    return std::string(gate).append(1, '\0').append(id);
}

} // namespace

ReportWatch::ReportWatch(WatchPlan plan, SecretSource& secrets, ReportObserver& observer,
                         RunClock* clock, QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_secrets(secrets), m_observer(observer),
      m_systemClock(clock != nullptr ? nullptr : systemRunClock()),
      m_clock(clock != nullptr ? *clock : *m_systemClock) {
    connect(&m_socket, &AsyncClientSocket::connected,
            [](AsyncClientSocket*, GateAttempt* attempt) { attempt->sendRequest(); });
    connect(&m_socket, &AsyncClientSocket::attemptEnded, this, &ReportWatch::pollEnded);
    m_follow.setInterval(std::chrono::milliseconds(kFollowEvery));
    connect(&m_follow, &QTimer::timeout, this, [this] { learn(false); });
    m_wake.setSingleShot(true);
    m_wake.setInterval(0);
    connect(&m_wake, &QTimer::timeout, this, [this] {
        expireDue();
        pump();
        ring();
    });
}

ReportWatch::~ReportWatch() {
    m_clock.ringAt({}, {});
}

void ReportWatch::listen(const ListenAddress& address, ListenerLimits limits) {
    auto listener = std::make_unique<ReportListener>(
        [this](std::string_view token, const Callback& call) { return callback(token, call); },
        limits);
    listener->listen(address);
    m_listener = std::move(listener);
}

void ReportWatch::stopListening() {
    m_listener.reset();
    m_follow.stop();
}

std::uint16_t ReportWatch::listeningPort() const noexcept {
    return m_listener ? m_listener->port() : 0;
}

RunClock::TimePoint ReportWatch::steady(std::chrono::system_clock::time_point at) const {
    return m_clock.now() +
           std::chrono::duration_cast<RunClock::TimePoint::duration>(at - m_clock.date());
}

std::chrono::sys_seconds ReportWatch::today() const {
    return std::chrono::floor<std::chrono::seconds>(m_clock.date());
}

bool ReportWatch::await(AwaitedReport attempt) {
    if (attempt.kind && isFinal(*attempt.kind)) {
        return false;
    }
    const bool known = (attempt.tokenHash && m_byToken.contains(*attempt.tokenHash)) ||
                       (attempt.id && m_byId.contains(idKey(attempt.gate, *attempt.id)));
    if (known) {
        return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->gate = gateNamed(*m_plan.gateways, attempt.gate);
    entry->attempt = std::move(attempt);
    if (entry->gate == nullptr) {
        return false;
    }
    try {
        entry->terms = reportTerms(*entry->gate);
    } catch (const std::exception& error) {
        say(*entry, error.what());
        return false;
    }
    const AwaitedReport& awaited = entry->attempt;
    entry->polled = pollsForReports(*entry->gate) && awaited.id;
    entry->until = awaited.sent + entry->terms.seekFor;
    if ((!entry->polled && !awaited.tokenHash) || today() >= entry->until) {
        return false;
    }
    const std::uint64_t key = m_nextKey++;
    entry->key = key;
    if (awaited.tokenHash) {
        m_byToken.emplace(*awaited.tokenHash, key);
    }
    if (awaited.id) {
        m_byId.emplace(idKey(awaited.gate, *awaited.id), key);
    }
    Entry& added = *m_entries.emplace(key, std::move(entry)).first->second;
    added.end = m_ends.emplace(steady(added.until), key);
    ++m_awaiting;
    if (added.polled) {
        scheduleNext(added);
    }
    if (!m_wake.isActive()) {
        m_wake.start();
    }
    return true;
}

// The entry's next poll by the schedule, not before `notBefore`; none past statusfor.
void ReportWatch::scheduleNext(Entry& entry, std::optional<RunClock::TimePoint> notBefore) {
    const auto step = nextPollOffset(today() - entry.attempt.sent, entry.terms.seekFor);
    if (!step) {
        return;
    }
    auto due = steady(entry.attempt.sent + *step);
    if (notBefore && *notBefore > due) {
        due = *notBefore;
    }
    entry.due = m_due.emplace(due, entry.key);
}

void ReportWatch::pump() {
    const auto now = m_clock.now();
    std::size_t busy = m_inFlight.size();
    while (!m_stopped && busy < m_plan.parallel && !m_due.empty() && m_due.begin()->first <= now) {
        const std::uint64_t key = m_due.begin()->second;
        m_due.erase(m_due.begin());
        if (const auto found = m_entries.find(key); found != m_entries.end()) {
            found->second->due.reset();
        }
        startPoll(key);
        busy = m_inFlight.size();
    }
}

void ReportWatch::startPoll(std::uint64_t key) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->ended) {
        return;
    }
    const Entry& asked = *found->second;
    const Gateway& gate = *asked.gate;
    const std::string id = *asked.attempt.id;
    const std::string number = toWindows1251(asked.attempt.number);
    std::optional<Delivery> delivery;
    std::string refusal;
    try {
        // a keyring's secret is read in a loop of its own, in which the watch may change
        delivery = composeStatusDelivery(gate, id, number, m_plan.catalogueDirectory, m_secrets);
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    const auto again = m_entries.find(key);
    if (again == m_entries.end() || again->second->ended) {
        return;
    }
    Entry& entry = *again->second;
    try {
        if (!delivery) {
            throw std::runtime_error(refusal);
        }
        const std::uint64_t tag = m_nextTag++;
        delivery->terms.tag = tag;
        m_socket.start(std::move(*delivery));
        m_inFlight.emplace(tag, key);
        entry.inFlight = true;
    } catch (const std::exception& error) {
        // a status request that cannot be made now never can be: the gate's values, its
        // secret, no worker for the socket
        say(entry, error.what());
        entry.polled = false;
        if (!entry.attempt.tokenHash) {
            finish(key, false);
        }
    }
}

void ReportWatch::pollEnded(const AttemptReport& report) {
    const auto flight = m_inFlight.find(report.tag);
    if (flight == m_inFlight.end()) {
        return;
    }
    const std::uint64_t key = flight->second;
    m_inFlight.erase(flight);
    const auto found = m_entries.find(key);
    // an answer that comes after statusfor, or after the watch stopped, is not heard
    if (found != m_entries.end() && !m_stopped && !found->second->ended) {
        Entry& entry = *found->second;
        entry.inFlight = false;
        const StatusVerdict verdict = judgeStatusAnswer(report, *entry.attempt.id, entry.terms);
        std::optional<RunClock::TimePoint> notBefore;
        using Next = StatusVerdict::Next;
        switch (verdict.next) {
        case Next::report:
            tell(entry, verdict.kind, verdict.state);
            break;
        case Next::retryAfter:
            if (const auto wait = retryAfterSeconds(verdict.retryAfter, m_clock.date())) {
                notBefore = m_clock.now() + std::min(*wait, entry.terms.seekFor);
            }
            say(entry, verdict.message);
            break;
        case Next::stop:
            say(entry, verdict.message);
            entry.polled = false;
            if (!entry.attempt.tokenHash) {
                finish(key, false);
            }
            break;
        case Next::nextStep:
            say(entry, verdict.message);
            break;
        }
        const auto still = m_entries.find(key);
        if (still != m_entries.end() && still->second->polled && !still->second->ended) {
            scheduleNext(*still->second, notBefore);
        }
    }
    if (!m_wake.isActive()) {
        m_wake.start();
    }
}

void ReportWatch::tell(Entry& entry, ReportKind kind, const std::string& state) {
    AwaitedReport& attempt = entry.attempt;
    if (attempt.kind == kind && attempt.state == state) {
        return;
    }
    const std::uint64_t key = entry.key;
    if (!recordHolds(entry)) {
        say(entry, "the record no longer holds the attempt");
        finish(key, false);
        return;
    }
    ReportRecord report;
    report.time = today();
    report.report = reportName(kind);
    report.state = state;
    report.gate = attempt.gate;
    report.id = attempt.id;
    report.tokenHash = attempt.tokenHash;
    report.number = attempt.number;
    m_observer.reported(attempt, report);
    attempt.kind = kind;
    attempt.state = state;
    entry.lastProblem.clear();
    if (isFinal(kind)) {
        finish(key, true);
    }
}

void ReportWatch::say(Entry& entry, const std::string& message) {
    if (message.empty() || message == entry.lastProblem) {
        return;
    }
    entry.lastProblem = message;
    m_observer.problem(entry.attempt, message);
}

void ReportWatch::finish(std::uint64_t key, bool final) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->ended) {
        return;
    }
    Entry& entry = *found->second;
    entry.ended = true;
    if (entry.attempt.tokenHash) {
        m_byToken.erase(*entry.attempt.tokenHash);
    }
    if (entry.due) {
        m_due.erase(*entry.due);
        entry.due.reset();
    }
    if (entry.end) {
        m_ends.erase(*entry.end);
        entry.end.reset();
    }
    if (final) {
        m_entries.erase(found);
    }
    if (--m_awaiting == 0) {
        emit settled();
    }
}

void ReportWatch::expireDue() {
    const auto now = m_clock.now();
    while (!m_ends.empty() && m_ends.begin()->first <= now) {
        const std::uint64_t key = m_ends.begin()->second;
        m_ends.erase(m_ends.begin());
        if (const auto found = m_entries.find(key); found != m_entries.end()) {
            found->second->end.reset();
        }
        finish(key, false);
    }
}

// The clock rings for the next poll that waits, or the next end of a statusfor.
void ReportWatch::ring() {
    std::optional<RunClock::TimePoint> next;
    if (!m_due.empty() && m_inFlight.size() < m_plan.parallel && !m_stopped) {
        next = m_due.begin()->first;
    }
    if (!m_ends.empty() && (!next || m_ends.begin()->first < *next)) {
        next = m_ends.begin()->first;
    }
    if (next) {
        m_clock.ringAt(*next, [this] {
            if (!m_wake.isActive()) {
                m_wake.start();
            }
        });
    } else {
        m_clock.ringAt({}, {});
    }
}

int ReportWatch::callback(std::string_view token, const Callback& call) {
    const std::string hash = tokenHash(token);
    auto found = m_byToken.find(hash);
    if (found == m_byToken.end() && m_follow.isActive()) {
        learn(false);
        found = m_byToken.find(hash);
    }
    if (found == m_byToken.end()) {
        return 404;
    }
    Entry& entry = *m_entries.at(found->second);
    const auto state = callbackState(call, entry.terms);
    if (!state) {
        return 400;
    }
    tell(entry, stateKind(*state, entry.terms), *state);
    if (!m_wake.isActive()) {
        m_wake.start();
    }
    return 200;
}

bool ReportWatch::recordHolds(const Entry& entry) {
    if (!m_plan.recordPath) {
        return true;
    }
    struct stat now {};
    const bool there = ::stat(m_plan.recordPath->c_str(), &now) == 0;
    if (there && now.st_dev == m_record.device && now.st_ino == m_record.inode &&
        now.st_size >= m_record.size) {
        m_record.size = now.st_size;
        return true;
    }
    // a record that never was, one that could not be written, has nothing to lose
    if (!there && m_record.size < 0) {
        return true;
    }
    // removed, replaced or cut short since: the attempt must be there still
    std::vector<std::size_t> skipped;
    std::vector<HistoryEntry> entries;
    try {
        entries = readSentLogSince(*m_plan.recordPath, entry.attempt.sent - std::chrono::seconds(1),
                                   skipped);
    } catch (const std::exception&) {
        return false;
    }
    const AwaitedReport& attempt = entry.attempt;
    const bool holds = std::ranges::any_of(entries, [&](const HistoryEntry& held) {
        const SentRecord& record = held.record;
        return record.gate == attempt.gate && record.number == attempt.number &&
               (attempt.tokenHash ? record.tokenHash == attempt.tokenHash
                                  : record.id == attempt.id);
    });
    if (holds) {
        m_record = {now.st_dev, now.st_ino, now.st_size};
    }
    return holds;
}

void ReportWatch::followRecord(bool keepFollowing) {
    learn(true);
    if (keepFollowing) {
        m_follow.start();
    }
}

void ReportWatch::learn(bool first) {
    if (!m_plan.recordPath) {
        return;
    }
    struct stat now {};
    if (::stat(m_plan.recordPath->c_str(), &now) != 0) {
        return;
    }
    if (!first && now.st_dev == m_record.device && now.st_ino == m_record.inode &&
        now.st_size == m_record.size) {
        return;
    }
    std::chrono::seconds longest(1);
    for (const Gateway& gate : m_plan.gateways->inUse()) {
        longest = std::max(longest, std::chrono::seconds(std::max(gate.statusfor, 1)));
    }
    const auto since = first || !m_readSince ? today() - longest : *m_readSince;
    std::vector<std::size_t> skipped;
    std::vector<HistoryEntry> entries;
    try {
        entries = readSentLogSince(*m_plan.recordPath, since, skipped);
    } catch (const std::exception&) {
        return;
    }
    m_record = {now.st_dev, now.st_ino, now.st_size};
    for (const HistoryEntry& held : entries) {
        const SentRecord& record = held.record;
        m_readSince = std::max(m_readSince.value_or(record.time), record.time);
        if (record.outcome != "delivered") {
            continue;
        }
        AwaitedReport attempt;
        attempt.gate = record.gate;
        attempt.id = record.id;
        attempt.tokenHash = record.tokenHash;
        attempt.number = record.number;
        attempt.name = record.name;
        attempt.sent = record.time;
        if (!held.reports.empty()) {
            const ReportRecord& latest = held.reports.back().report;
            attempt.kind = reportKindNamed(latest.report);
            attempt.state = latest.state;
        }
        // known already: what another program recorded is the latest known now
        std::optional<std::uint64_t> key;
        if (attempt.tokenHash && m_byToken.contains(*attempt.tokenHash)) {
            key = m_byToken.at(*attempt.tokenHash);
        } else if (attempt.id && m_byId.contains(idKey(attempt.gate, *attempt.id))) {
            key = m_byId.at(idKey(attempt.gate, *attempt.id));
        }
        if (!key) {
            (void)await(std::move(attempt));
            continue;
        }
        const auto entry = m_entries.find(*key);
        if (entry == m_entries.end() || entry->second->ended || !attempt.kind) {
            continue;
        }
        entry->second->attempt.kind = attempt.kind;
        entry->second->attempt.state = attempt.state;
        if (isFinal(*attempt.kind)) {
            finish(*key, true);
        }
    }
}

std::size_t ReportWatch::awaiting() const noexcept {
    return m_awaiting;
}

std::vector<AwaitedReport> ReportWatch::withoutFinalReport() const {
    std::vector<AwaitedReport> attempts;
    for (const auto& [key, entry] : m_entries) {
        attempts.push_back(entry->attempt);
    }
    return attempts;
}

void ReportWatch::stop() {
    m_stopped = true;
    m_follow.stop();
    m_clock.ringAt({}, {});
}

} // namespace telvoro
