#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

// glibc's iconv(3) converting `source` from Windows-1251 into the code page `to`, the whole
// text each iteration, as the benchmarks' peer: a target of `outputPerByte` bytes for each
// byte of the source.
inline void iconvFromCp1251(benchmark::State& state, const char* to, std::string source,
                            std::size_t outputPerByte) {
    const iconv_t cd = iconv_open(to, "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError((std::string("iconv has no CP1251 to ") + to).c_str());
        return;
    }
    std::vector<char> target(outputPerByte * source.size());
    for (auto _ : state) {
        char* in = source.data();
        char* out = target.data();
        std::size_t inLeft = source.size();
        std::size_t outLeft = target.size();
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0) {
            state.SkipWithError("iconv stopped inside the text");
            break;
        }
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
