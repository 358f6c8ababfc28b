#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The console's table without colours, so that a log reads as the screen, and each run's CPU
// time per iteration kept, so that a benchmark's main can print the ratio of two runs
// against its goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // the name without its "/min_time:2.000"
                const std::string name = run.benchmark_name();
                m_cpu[name.substr(0, name.find("/min_time"))] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The CPU time of the run named `ours` over that of `peer`; nothing when either did not
    // run.
    [[nodiscard]] std::optional<double> ratio(const std::string& ours,
                                              const std::string& peer) const {
        const auto mine = m_cpu.find(ours);
        const auto theirs = m_cpu.find(peer);
        if (mine == m_cpu.end() || theirs == m_cpu.end()) {
            return std::nullopt;
        }
        return mine->second / theirs->second;
    }

private:
    std::map<std::string, double> m_cpu;
};
