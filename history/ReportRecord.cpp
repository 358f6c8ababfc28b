/*
 * Writes a gate's report as one JSON line and reads it back, and decides which attempt a report
 * belongs to. Matching takes two steps: reportKeys gives the lookup keys, then ReportRecord::isOf
 * confirms a pair that shares one. Reading is tolerant: a line that does not fit gives nullopt
 * instead of an exception.
 */
#include "history/ReportRecord.h"

#include "history/RecordMembers.h"
#include "history/SentRecord.h"

namespace telvoro {
namespace {

using record::json;
using record::stringMember;

} // namespace

std::vector<std::string> reportKeys(std::string_view gate, const std::optional<std::string>& id,
                                    const std::optional<std::string>& tokenHash) {
    std::vector<std::string> keys;
    if (tokenHash) {
        keys.push_back("t" + *tokenHash);
    }
    if (id) {
        // The zero byte keeps gate and id apart: without it gate "ab" with id "c" and gate "a"
        // with id "bc" would share the key "iabc". The leading letter keeps id keys from meeting
        // token keys.
        keys.push_back("i" + std::string(gate).append(1, '\0').append(*id));
    }
    return keys;
}

bool ReportRecord::isOf(std::string_view attemptGate, const std::optional<std::string>& attemptId,
                        const std::optional<std::string>& attemptToken) const {
    // Two hashes settle the question alone: if they differ, an equal gate and id no longer count.
    if (tokenHash && attemptToken) {
        return *tokenHash == *attemptToken;
    }
    return id && attemptId && *id == *attemptId && gate == attemptGate;
}

std::string reportLine(const ReportRecord& report) {
    json line = json::object();
    line["kind"] = "report";
    line["time"] = recordTime(report.time);
    line["report"] = report.report;
    line["state"] = report.state;
    line["gate"] = report.gate;
    if (report.id) {
        line["id"] = *report.id;
    }
    if (report.tokenHash) {
        line["tokenhash"] = *report.tokenHash;
    }
    line["number"] = report.number;
    // a gate's state that is no UTF-8 must not make the line unreadable
    return line.dump(-1, ' ', false, json::error_handler_t::replace).append("\n");
}

std::optional<ReportRecord> parseReportLine(std::string_view line) {
    // With exceptions off, broken JSON becomes a discarded value, which is no object and so fails
    // the next check.
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object() || stringMember(object, "kind") != "report") {
        return std::nullopt;
    }
    const auto time = stringMember(object, "time");
    const auto when = time ? parseRecordTime(*time) : std::nullopt;
    auto report = stringMember(object, "report");
    auto state = stringMember(object, "state");
    auto gate = stringMember(object, "gate");
    auto number = stringMember(object, "number");
    if (!when || !report || !state || !gate || !number) {
        return std::nullopt;
    }
    ReportRecord record;
    record.time = *when;
    record.report = std::move(*report);
    record.state = std::move(*state);
    record.gate = std::move(*gate);
    // An id or hash that is missing or no string stays nullopt and does not refuse the line.
    record.id = stringMember(object, "id");
    record.tokenHash = stringMember(object, "tokenhash");
    record.number = std::move(*number);
    return record;
}

std::optional<std::string> recordLineKind(std::string_view line) {
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    return stringMember(object, "kind");
}

} // namespace telvoro
