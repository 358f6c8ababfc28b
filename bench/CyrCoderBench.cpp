// Convert over 1 MiB of mixed Cyrillic text, beside the floor (memcpy of the same bytes) and
// beside glibc's iconv from CP1251 to KOI8-R on the same text.
#include "IconvPeer.h"
#include "cyrcoder/CyrCoder.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextSize = std::size_t{1} << 20;

// Windows-1251 text of roughly the make of a message: mostly Cyrillic words, Ё and ё among
// them, with blanks, digits and punctuation. Every byte also exists in KOI8-R, so iconv
// converts it all without stopping.
std::string mixedCyrillic() {
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> letter(0xC0, 0xFF);
    const char ascii[] = " ,.!?0123456789";
    std::string text;
    text.reserve(kTextSize);
    while (text.size() < kTextSize) {
        const int roll = pick(random);
        if (roll < 80) {
            text += static_cast<char>(letter(random));
        } else if (roll < 82) {
            text += roll == 80 ? '\xA8' : '\xB8';
        } else {
            text += ascii[static_cast<std::size_t>(roll) % (sizeof ascii - 1)];
        }
    }
    return text;
}

const std::string& text() {
    static const std::string made = mixedCyrillic();
    return made;
}

void BM_Convert(benchmark::State& state) {
    telvoro::TCyrCoder coder;
    coder.Source = telvoro::TCodePage::CP1251;
    coder.Target = telvoro::TCodePage::KOI8R;
    coder.SetText(text());
    for (auto _ : state) {
        coder.Convert();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTextSize + 1));
}
BENCHMARK(BM_Convert);

void BM_MemcpyFloor(benchmark::State& state) {
    const std::string& source = text();
    std::vector<char> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTextSize));
}
BENCHMARK(BM_MemcpyFloor);

void BM_IconvCp1251ToKoi8r(benchmark::State& state) {
    iconvFromCp1251(state, "KOI8-R", text(), 1);
}
BENCHMARK(BM_IconvCp1251ToKoi8r);

} // namespace

BENCHMARK_MAIN();
