/*
 * Builds the record of an attempt at two moments: startedRecord before a request goes out,
 * attemptRecord once its report is there. For an attempt of a run both carry the run and the
 * request number, by which RunJournal::take pairs a start with its end. Neither keeps state.
 */
#include "history/AttemptRecord.h"

#include "answer/HostAddress.h"
#include "cyrcoder/Windows1251.h"

namespace telvoro {

// RunJournal::take compares these words as strings, so a changed word also changes how a run's
// numbers are judged.
std::string_view outcomeName(Outcome outcome) noexcept {
    switch (outcome) {
    case Outcome::delivered:
        return "delivered";
    case Outcome::notConfirmed:
        return "unconfirmed";
    case Outcome::rejected:
        return "rejected";
    // Leaves the switch for the return below, so a value outside the enumerators also reads as
    // "undelivered".
    case Outcome::notDelivered:
        break;
    }
    return "undelivered";
}

SentRecord attemptRecord(const AttemptReport& report, const AttemptSubject& subject,
                         std::chrono::sys_seconds time) {
    SentRecord record;
    record.time = time;
    record.number = fromWindows1251(subject.number);
    record.e164 = subject.e164;
    // Already UTF-8, unlike the number and the operator's name; converting it would garble it.
    record.name = subject.name;
    record.operatorName = fromWindows1251(subject.operatorName);
    record.gate = fromWindows1251(report.gateName);
    if (!report.host.empty()) {
        record.server = endpointText(report.host, report.port);
    }
    record.outcome = outcomeName(report.outcome);
    record.status = report.statusLine;
    record.id = report.messageId;
    if (report.outcome != Outcome::delivered) {
        record.error = report.message;
    }
    if (subject.text) {
        record.text = fromWindows1251(*subject.text);
    }
    if (subject.run) {
        record.run = subject.run;
        record.request = report.tag;
    }
    if (!report.reportTokenHash.empty()) {
        record.tokenHash = report.reportTokenHash;
    }
    return record;
}

SentRecord startedRecord(const AttemptSubject& subject, std::string_view gateName,
                         std::string server, std::uint64_t request, std::chrono::sys_seconds time) {
    SentRecord record;
    // This kind makes RunJournal::take count the request as open; outcome, status and error stay
    // unset.
    record.kind = kStartedKind;
    record.time = time;
    record.run = subject.run;
    record.request = request;
    record.number = fromWindows1251(subject.number);
    record.name = subject.name;
    record.operatorName = fromWindows1251(subject.operatorName);
    record.gate = fromWindows1251(gateName);
    record.server = std::move(server);
    return record;
}

} // namespace telvoro
