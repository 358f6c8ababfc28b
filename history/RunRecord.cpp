#include "history/RunRecord.h"

#include "history/RecordMembers.h"
#include "history/SentRecord.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <random>

namespace telvoro {
namespace {

using record::json;
using record::member;

} // namespace

std::string runRecordLine(const RunRecord& record) {
    json line = json::object();
    line["kind"] = kRunKind;
    line["run"] = record.run;
    line["time"] = recordTime(record.time);
    line["gate"] = record.options.gate;
    json options = json::object();
    options["failover"] = record.options.failover;
    options["russian"] = record.options.russian;
    options["flash"] = record.options.flash;
    options["parallel"] = record.options.parallel;
    options["rate"] = record.options.rate ? json(*record.options.rate) : json(nullptr);
    options["timeout"] = record.options.timeout ? json(*record.options.timeout) : json(nullptr);
    options["textInLog"] = record.options.textInLog;
    line["options"] = std::move(options);
    line["list"] = record.list;
    line["listSha256"] = record.listSha256;
    line["textSha256"] = record.textSha256;
    return line.dump(-1, ' ', false, json::error_handler_t::replace).append("\n");
}

std::optional<RunRecord> parseRunRecordLine(std::string_view line) {
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object() || member<std::string>(object, "kind") != kRunKind) {
        return std::nullopt;
    }
    const auto run = member<std::string>(object, "run");
    const auto time = member<std::string>(object, "time");
    const auto when = time ? parseRecordTime(*time) : std::nullopt;
    const auto listSha256 = member<std::string>(object, "listSha256");
    const auto textSha256 = member<std::string>(object, "textSha256");
    if (!run || !when || !listSha256 || !textSha256) {
        return std::nullopt;
    }
    RunRecord record;
    record.run = *run;
    record.time = *when;
    record.options.gate = member<std::string>(object, "gate").value_or("auto");
    if (const auto options = object.find("options");
        options != object.end() && options->is_object()) {
        record.options.failover = member<bool>(*options, "failover").value_or(false);
        record.options.russian = member<bool>(*options, "russian").value_or(false);
        record.options.flash = member<bool>(*options, "flash").value_or(false);
        record.options.parallel = member<int>(*options, "parallel").value_or(4);
        record.options.rate = member<double>(*options, "rate");
        record.options.timeout = member<int>(*options, "timeout");
        record.options.textInLog = member<bool>(*options, "textInLog").value_or(true);
    }
    record.list = member<std::string>(object, "list").value_or("");
    record.listSha256 = *listSha256;
    record.textSha256 = *textSha256;
    return record;
}

std::string newRunId(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    std::random_device chance;
    std::array<char, 8> digits{};
    std::snprintf(digits.data(), digits.size(), "-%04x", chance() & 0xFFFFU);
    return std::string(text.data(), length) + digits.data();
}

} // namespace telvoro
