#include "history/SentRecord.h"

#include "history/RecordMembers.h"

#include <cstdio>
#include <ctime>

namespace telvoro {
namespace {

using record::json;
using record::stringMember;

// -1: on one line; replace: a gate's bytes that are no UTF-8 must not make the line
// unreadable, nor stop the record from being written
std::string dumped(const json& line) {
    return line.dump(-1, ' ', false, json::error_handler_t::replace).append("\n");
}

} // namespace

std::string recordTime(std::chrono::sys_seconds time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {text, length};
}

std::optional<std::chrono::sys_seconds> parseRecordTime(const std::string& text) {
    std::tm utc{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return std::chrono::sys_seconds(std::chrono::seconds(::timegm(&utc)));
}

namespace {

std::string startedLine(const SentRecord& record) {
    json line = json::object();
    line["kind"] = record.kind;
    line["time"] = recordTime(record.time);
    if (record.run) {
        line["run"] = *record.run;
    }
    if (record.request) {
        line["request"] = *record.request;
    }
    line["number"] = record.number;
    if (record.name) {
        line["name"] = *record.name;
    }
    line["operator"] = record.operatorName;
    line["gate"] = record.gate;
    line["server"] = record.server;
    return dumped(line);
}

} // namespace

std::string recordLine(const SentRecord& record) {
    if (record.kind == kStartedKind) {
        return startedLine(record);
    }
    json line = json::object();
    line["time"] = recordTime(record.time);
    line["number"] = record.number;
    if (record.e164) {
        line["e164"] = *record.e164;
    }
    if (record.name) {
        line["name"] = *record.name;
    }
    line["operator"] = record.operatorName;
    line["gate"] = record.gate;
    line["server"] = record.server;
    line["outcome"] = record.outcome;
    line["status"] = record.status;
    if (record.id) {
        line["id"] = *record.id;
    }
    line["error"] = record.error;
    if (record.text) {
        line["text"] = *record.text;
    }
    if (record.run) {
        line["run"] = *record.run;
    }
    if (record.request) {
        line["request"] = *record.request;
    }
    if (record.tokenHash) {
        line["tokenhash"] = *record.tokenHash;
    }
    return dumped(line);
}

std::optional<SentRecord> parseRecordLine(std::string_view line) {
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto kind = stringMember(object, "kind");
    const bool started = kind == kStartedKind;
    if (object.contains("kind") && !started && kind != "attempt") {
        return std::nullopt;
    }
    const auto time = stringMember(object, "time");
    const auto number = stringMember(object, "number");
    const auto gate = stringMember(object, "gate");
    const auto outcome =
        started ? std::optional<std::string>("started") : stringMember(object, "outcome");
    const auto when = time ? parseRecordTime(*time) : std::nullopt;
    if (!when || !number || !gate || !outcome) {
        return std::nullopt;
    }
    SentRecord record;
    record.time = *when;
    record.number = *number;
    record.e164 = stringMember(object, "e164");
    record.name = stringMember(object, "name");
    record.operatorName = stringMember(object, "operator").value_or("");
    record.gate = *gate;
    record.server = stringMember(object, "server").value_or("");
    record.outcome = *outcome;
    record.status = stringMember(object, "status").value_or("");
    record.id = stringMember(object, "id");
    record.error = stringMember(object, "error").value_or("");
    record.text = stringMember(object, "text");
    record.tokenHash = stringMember(object, "tokenhash");
    if (started) {
        record.kind = kStartedKind;
    }
    record.run = stringMember(object, "run");
    if (const auto request = object.find("request");
        request != object.end() && request->is_number_unsigned()) {
        record.request = request->get<std::uint64_t>();
    }
    return record;
}

bool isOtherKindOfLine(std::string_view line) {
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object() || !object.contains("kind")) {
        return false;
    }
    const auto kind = stringMember(object, "kind");
    return kind != kStartedKind && kind != "attempt";
}

} // namespace telvoro
