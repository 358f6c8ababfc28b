// Reading the record of what was sent as the window's box reads it, the last 100 records, and
// as `telvoro-cli history` reads it whole, from a record of 100,000 sends (some 44 MB, years
// of a busy club's notices): the box must open at once however long the record has grown.
#include "history/SentLog.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace telvoro;

// A record of `count` sends, each with a text of 130 characters, in the temporary directory.
std::string recordFile(std::size_t count) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("telvoro-history-bench-" + std::to_string(count) + ".log");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        SentRecord record;
        record.time = std::chrono::sys_seconds(std::chrono::seconds(1'800'000'000));
        record.operatorName = "Northwind Mobile";
        record.gate = "Northwind Web";
        record.server = "127.0.0.1:8125";
        record.outcome = "delivered";
        record.status = "HTTP/1.1 200 OK";
        std::string text;
        for (int i = 0; i < 10; ++i) {
            text += "Привет, мир! ";
        }
        record.text = text;
        for (std::size_t i = 0; i < count; ++i) {
            record.number = std::to_string(89020000000 + i);
            out << recordLine(record);
        }
    }
    return path.string();
}

void lastHundred(benchmark::State& state) {
    const std::string path = recordFile(100'000);
    for (auto _ : state) {
        std::vector<std::size_t> skipped;
        benchmark::DoNotOptimize(readSentLog(path, {.last = 100, .number = std::nullopt}, skipped));
    }
}
BENCHMARK(lastHundred)->Unit(benchmark::kMillisecond);

void whole(benchmark::State& state) {
    const std::string path = recordFile(100'000);
    for (auto _ : state) {
        std::vector<std::size_t> skipped;
        benchmark::DoNotOptimize(readSentLog(path, {}, skipped));
    }
}
BENCHMARK(whole)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
