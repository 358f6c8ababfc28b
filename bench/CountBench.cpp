// The count of 1 MiB of Cyrillic and Latin words in Windows-1251, drawn from the words and
// gaps of bench/count-vs-iconv/run, beside glibc's iconv(3) turning the same bytes into
// UTF-16LE in the same process. "count" is what `telvoro-cli count --text-file` does, by the
// command line's own functions: messageValues() reads the file and looks for a zero byte and
// for UTF-8, countMessage() counts and writes its lines; "measure" is measureMessage() alone,
// of the bytes already read. Over both alphabets the automatic
// coding is UCS-2 from the first Cyrillic letter on, and UCS-2's count follows from the
// length, so the count is mostly the look for a zero byte; over the Latin words alone every
// character has its place in GSM-7, and the count reads the text to its end, a character at a
// time. After the table, the ratios of the CPU times; goal: the count over both alphabets at
// most 1.0 times iconv's (the binary exits with 1 when it misses).
#include "IconvPeer.h"
#include "RatioReporter.h"
#include "cli/Commands.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace telvoro;

constexpr std::size_t kTextSize = std::size_t{1} << 20;
constexpr double kGoal = 1.0;

// bench/count-vs-iconv/run's words and gaps, drawn at random and cut to 1 MiB
std::string words(bool cyrillicToo) {
    const std::array<std::string_view, 10> all = {"Привет", "мир",   "сообщение", "Москва", "тест",
                                                  "hello",  "world", "text",      "SMS",    "ok"};
    const std::array<std::string_view, 6> gaps = {" ", " ", " ", ", ", ". ", "\r\n"};
    const std::size_t first = cyrillicToo ? 0 : 5;
    std::mt19937 random(1251);
    std::uniform_int_distribution<std::size_t> word(first, all.size() - 1);
    std::uniform_int_distribution<std::size_t> gap(0, gaps.size() - 1);
    std::string text;
    while (text.size() < kTextSize) {
        text += toWindows1251(all[word(random)]);
        text += gaps[gap(random)];
    }
    text.resize(kTextSize);
    return text;
}

const std::string& bothAlphabets() {
    static const std::string made = words(true);
    return made;
}

const std::string& latinAlone() {
    static const std::string made = words(false);
    return made;
}

// The texts as files in a directory of their own, made once and removed at exit.
class TextFiles {
public:
    TextFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "count-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("count_bench: mkdtemp");
            std::exit(1);
        }
        m_directory = pattern;
    }
    TextFiles(const TextFiles&) = delete;
    TextFiles& operator=(const TextFiles&) = delete;
    ~TextFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    [[nodiscard]] std::string write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = m_directory / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

private:
    std::filesystem::path m_directory;
};

const TextFiles& textFiles() {
    static const TextFiles files;
    return files;
}

const std::string& bothAlphabetsFile() {
    static const std::string path = textFiles().write("both", bothAlphabets());
    return path;
}

const std::string& latinAloneFile() {
    static const std::string path = textFiles().write("latin", latinAlone());
    return path;
}

void BM_Count(benchmark::State& state, const std::string& (*file)()) {
    cli::Message message;
    message.textFile = file();
    std::vector<std::string> warnings;
    std::ostringstream out;
    for (auto _ : state) {
        warnings.clear();
        out.str({});
        cli::countMessage(cli::messageValues(message, warnings), nullptr, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTextSize));
}
BENCHMARK_CAPTURE(BM_Count, both_alphabets, bothAlphabetsFile);
BENCHMARK_CAPTURE(BM_Count, latin_alone, latinAloneFile);

void BM_Measure(benchmark::State& state, const std::string& (*text)()) {
    const std::string_view bytes = text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(measureMessage(bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_Measure, both_alphabets, bothAlphabets);
BENCHMARK_CAPTURE(BM_Measure, latin_alone, latinAlone);

void BM_Iconv(benchmark::State& state, const std::string& (*text)()) {
    iconvFromCp1251(state, "UTF-16LE", text(), 2);
}
BENCHMARK_CAPTURE(BM_Iconv, both_alphabets, bothAlphabets);
BENCHMARK_CAPTURE(BM_Iconv, latin_alone, latinAlone);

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
    if (const auto both = reporter.ratio("BM_Count/both_alphabets", "BM_Iconv/both_alphabets")) {
        std::printf("count / iconv, both alphabets: %.2f cpu   goal: at most %.1f\n", *both, kGoal);
        missed = *both > kGoal;
    }
    if (const auto latin = reporter.ratio("BM_Count/latin_alone", "BM_Iconv/latin_alone")) {
        std::printf("count / iconv, Latin alone:    %.2f cpu\n", *latin);
    }
    return missed ? 1 : 0;
}
