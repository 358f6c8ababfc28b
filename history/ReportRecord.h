#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// A gate's report of a message, as the record keeps it beside the attempt that sent it: a
// line of the kind "report". Every text is UTF-8.
struct ReportRecord {
    std::chrono::sys_seconds time{}; // when the report came, to the second
    std::string report;              // "delivered", "failed" or "pending" (reportName)
    std::string state;               // the gate's own word for it, as it came
    std::string gate;
    std::optional<std::string> id;        // the attempt's id from the gate, when it had one
    std::optional<std::string> tokenHash; // the attempt's token's SHA-256, when it had one
    std::string number;

    // Whether the report is of the attempt that `gate`, `id` and `tokenHash` describe: by the
    // token's hash when both have one, else by the gate and the id.
    [[nodiscard]] bool isOf(std::string_view attemptGate,
                            const std::optional<std::string>& attemptId,
                            const std::optional<std::string>& attemptToken) const;
};

// The keys by which a report finds its attempt, and an attempt its reports: the token's hash,
// and the gate and the id; none for an attempt with neither. Two that share a key are checked
// with ReportRecord::isOf.
[[nodiscard]] std::vector<std::string> reportKeys(std::string_view gate,
                                                  const std::optional<std::string>& id,
                                                  const std::optional<std::string>& tokenHash);

// `report` as one line of the record: {"kind":"report","time":...,"report":...,"state":...,
// "gate":...,"id":... (when known),"tokenhash":... (when known),"number":...}, then "\n".
[[nodiscard]] std::string reportLine(const ReportRecord& report);

// The report that `line` holds; nullopt when it is no JSON object of the kind "report" with
// the members time, report, state, gate and number, or its time is no UTC time.
[[nodiscard]] std::optional<ReportRecord> parseReportLine(std::string_view line);

// The kind that a line of the record names: its member "kind", nullopt when it is no JSON
// object or names none (a line of today's attempts, which need none).
[[nodiscard]] std::optional<std::string> recordLineKind(std::string_view line);

} // namespace telvoro
