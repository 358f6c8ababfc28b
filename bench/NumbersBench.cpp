// Reading and formatting 100,000 numbers through our layer (readNumber, formatNumber), beside
// calling libphonenumber's Parse and Format directly on the same texts in the same region.
// The numbers are Russian mobile numbers in the writings people use ("8 901 123-45-67",
// "+7 (901) 123-45-67", ...), made before the clock starts. Our layer also asks whether the
// number's length is possible for its country, which the direct calls leave out. After the
// table, the ratios of the CPU times; goal: at most 1.1 times the direct calls for E.164 (the
// binary exits with 1 when it misses).
#include "RatioReporter.h"
#include "numbers/PhoneNumber.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace telvoro;
using i18n::phonenumbers::PhoneNumberUtil;

constexpr std::size_t kNumbers = 100'000;
constexpr double kGoal = 1.1;

const std::vector<std::string>& numbers() {
    static const std::vector<std::string> made = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> digit(0, 9);
        std::uniform_int_distribution<int> writing(0, 5);
        std::vector<std::string> all;
        all.reserve(kNumbers);
        for (std::size_t n = 0; n < kNumbers; ++n) {
            std::string d = "9";
            for (int i = 0; i < 9; ++i) {
                d += static_cast<char>('0' + digit(random));
            }
            const std::string code = d.substr(0, 3);
            const std::string a = d.substr(3, 3);
            const std::string b = d.substr(6, 2);
            const std::string c = d.substr(8, 2);
            switch (writing(random)) {
            case 0:
                all.push_back("8" + d);
                break;
            case 1:
                all.push_back("+7 (" + code + ") " + a + "-" + b + "-" + c);
                break;
            case 2:
                all.push_back("8 " + code + " " + a + " " + b + " " + c);
                break;
            case 3:
                all.push_back("+7" + d);
                break;
            case 4:
                all.push_back("8-" + code + "-" + a + "-" + b + "-" + c);
                break;
            default:
                all.push_back("8 (" + code + ") " + a + b + c);
                break;
            }
        }
        return all;
    }();
    return made;
}

void BM_Ours(benchmark::State& state, NumberFormat format) {
    const auto& all = numbers();
    for (auto _ : state) {
        for (const std::string& typed : all) {
            if (const auto number = readNumber(typed, "RU")) {
                benchmark::DoNotOptimize(formatNumber(*number, format));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK_CAPTURE(BM_Ours, e164, NumberFormat::e164)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Ours, national, NumberFormat::national)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_Direct(benchmark::State& state, PhoneNumberUtil::PhoneNumberFormat format) {
    const auto& all = numbers();
    const PhoneNumberUtil& library = *PhoneNumberUtil::GetInstance();
    const std::string region = "RU";
    for (auto _ : state) {
        for (const std::string& typed : all) {
            i18n::phonenumbers::PhoneNumber number;
            if (library.Parse(typed, region, &number) == PhoneNumberUtil::NO_PARSING_ERROR) {
                std::string out;
                library.Format(number, format, &out);
                benchmark::DoNotOptimize(out);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK_CAPTURE(BM_Direct, e164, PhoneNumberUtil::E164)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_Direct, national, PhoneNumberUtil::NATIONAL)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool missed = false;
    if (const auto e164 = reporter.ratio("BM_Ours/e164", "BM_Direct/e164")) {
        std::printf("ours / libphonenumber, E.164:    %.2f cpu   goal: at most %.1f\n", *e164,
                    kGoal);
        missed = *e164 > kGoal;
    }
    if (const auto national = reporter.ratio("BM_Ours/national", "BM_Direct/national")) {
        std::printf("ours / libphonenumber, national: %.2f cpu   goal: at most %.1f\n", *national,
                    kGoal);
        missed = missed || *national > kGoal;
    }
    return missed ? 1 : 0;
}
