// Loading both catalogues at full capacity, with nobody listening to the loader (its one
// read path, whose reports then go nowhere: within 2x the floor) and with an observer as
// `check` sets one, beside the floor of only reading the two files and splitting them into
// lines; and loading hostile files of growing size, which must take time linear in their
// size.
//
// Each run starts from nothing, as the one load at a program's start does: its buffers are
// its own, and those of a hundred kilobytes or more come fresh from the system (see main()).
#include "catalogue/CatalogueLoader.h"
#include "catalogue/IniFile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using namespace telvoro;

// Counts what the loader reports, as `check` hears it.
class CountingObserver : public LoaderObserver {
public:
    void found(const Finding&) override { ++findings; }
    void read(const RecordSource&) override { ++records; }
    std::size_t findings = 0;
    std::size_t records = 0;
};

class NoMessages : public LoaderFrontEnd {
public:
    explicit NoMessages(LoaderObserver* observer = nullptr) : m_observer(observer) {}
    void showMissingFile(const std::string& message) override { throw std::runtime_error(message); }
    void requestEnd() override {}
    LoaderObserver* observer() override { return m_observer; }

private:
    LoaderObserver* m_observer;
};

// opsoses.ini with 200 operators of 100 ten-digit prefixes and 20 gate names each, and
// gates.ini with 200 gates that set every key.
class CapacityCatalogues {
public:
    CapacityCatalogues() {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvoro-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_directory = pattern + "/";
        std::string operators;
        std::string gates;
        for (int i = 0; i < 200; ++i) {
            operators += "[Operator" + std::to_string(i) + "]\nprefixescount=100\n";
            for (int n = 1; n <= 100; ++n) {
                operators += "prefix_" + std::to_string(n) + "=" +
                             std::to_string(8900000000LL + i * 1000 + n) + "\n";
            }
            operators += "supportedgatescount=20\n";
            for (int n = 1; n <= 20; ++n) {
                operators += "gate_" + std::to_string(n) + "=Gate" + std::to_string(n) + "\n";
            }
            operators += "\n";
            gates += "[Gate" + std::to_string(i) + "]\nhost=gate" + std::to_string(i) +
                     ".example.net\nport=8080\nreferer=http://gate.example.net/form.html\n"
                     "path=/cgi-bin/send.cgi\nmethod=POST\nrussian=lang=ru\nflash=flash=1\n"
                     "numberfield=phone\ntextfield=message\nsubmitname=Send\n"
                     "submitvalue=Send\nencoding=KOI8R\nreplystring=Message sent\n"
                     "aditionalfields=a=1&b=2\ndeletefirst=0\n"
                     "contenttype=application/x-www-form-urlencoded\nhostheader=1\ntls=0\n"
                     "cafile=\ntimeout=30\n\n";
        }
        write(kOperatorCatalogueFile, operators);
        write(kGatewayCatalogueFile, gates);
    }
    ~CapacityCatalogues() { std::filesystem::remove_all(m_directory); }

    [[nodiscard]] const std::string& directory() const { return m_directory; }

private:
    void write(std::string_view name, const std::string& bytes) const {
        std::ofstream(m_directory + std::string(name), std::ios::binary) << bytes;
    }
    std::string m_directory;
};

const CapacityCatalogues& capacityCatalogues() {
    static const CapacityCatalogues catalogues;
    return catalogues;
}

Catalogue g_catalogue;

void LoadAtCapacity(benchmark::State& state) {
    NoMessages host;
    for (auto _ : state) {
        loadCatalogue(capacityCatalogues().directory(), g_catalogue, host);
        benchmark::DoNotOptimize(g_catalogue.gateways.count);
    }
    if (g_catalogue.operators.count != 200 || g_catalogue.gateways.count != 200) {
        state.SkipWithError("the catalogues did not load whole");
    }
}
BENCHMARK(LoadAtCapacity)->Unit(benchmark::kMicrosecond);

// The same with `check`'s ear on the loader: every value looked at for what it lost.
void LoadAtCapacityObserved(benchmark::State& state) {
    CountingObserver observer;
    NoMessages host(&observer);
    for (auto _ : state) {
        loadCatalogue(capacityCatalogues().directory(), g_catalogue, host);
        benchmark::DoNotOptimize(g_catalogue.gateways.count);
    }
    if (observer.records != static_cast<std::size_t>(state.iterations()) * 400) {
        state.SkipWithError("the observer missed records");
    }
}
BENCHMARK(LoadAtCapacityObserved)->Unit(benchmark::kMicrosecond);

// The floor: read both files whole and cut them into lines, nothing more. Like a load, each
// run allocates its own buffers.
void ReadAndSplitFloor(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto file : {kOperatorCatalogueFile, kGatewayCatalogueFile}) {
            std::vector<std::string_view> lines;
            const std::string path = capacityCatalogues().directory() + std::string(file);
            std::ifstream in(path, std::ios::binary);
            std::string bytes(std::filesystem::file_size(path), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            std::size_t start = 0;
            while (start < bytes.size()) {
                const void* hit = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
                const std::size_t end =
                    hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data())
                        : bytes.size();
                lines.emplace_back(bytes.data() + start, end - start);
                start = end + 1;
            }
            benchmark::DoNotOptimize(lines.data());
        }
    }
}
BENCHMARK(ReadAndSplitFloor)->Unit(benchmark::kMicrosecond);

// Hostile input of growing size: many sections, long lines, NUL bytes, CR-only line ends.
std::string hostileFile(std::size_t size) {
    std::string bytes;
    bytes.reserve(size + 4096);
    unsigned state = 12345;
    while (bytes.size() < size) {
        state = state * 1103515245 + 12345;
        switch ((state >> 16) % 5) {
        case 0:
            bytes += "[section" + std::to_string(state % 5000) + "]\r";
            break;
        case 1:
            bytes += "prefix_" + std::to_string(state % 150) + "=8901\n";
            break;
        case 2:
            bytes += std::string(1 + state % 3000, 'x') + "=" + std::string(50, 'v') + "\n";
            break;
        case 3:
            bytes += std::string("\0key\0=\0value\r\n", 15);
            break;
        default:
            bytes += "prefixescount=$FFFF\n";
            break;
        }
    }
    return bytes;
}

// Loads `bytes` as both catalogues, run after run, for a benchmark of growing sizes.
void loadAsBoth(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        fillCatalogue(IniFile::fromBytes(bytes), IniFile::fromBytes(bytes), g_catalogue);
        benchmark::DoNotOptimize(g_catalogue.operators.count);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void LoadHostile(benchmark::State& state) {
    loadAsBoth(state, hostileFile(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(LoadHostile)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 64 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One large section, then 199 more headers of its name in other letter cases: 200 records
// that all read the first section's keys, which must be put in a table once, not 200 times.
std::string repeatedSectionFile(std::size_t size) {
    std::string bytes = "[s]\n";
    for (std::size_t n = 1; bytes.size() < size; ++n) {
        bytes += "prefix_" + std::to_string(n) + "=8901\n";
    }
    for (int i = 0; i < 199; ++i) {
        bytes += "[S]\n";
    }
    return bytes;
}

void LoadRepeatedSection(benchmark::State& state) {
    loadAsBoth(state, repeatedSectionFile(static_cast<std::size_t>(state.range(0))));
    if (g_catalogue.operators.count != 200) {
        state.SkipWithError("the records did not load");
    }
}
BENCHMARK(LoadRepeatedSection)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc raises its mmap threshold once a large block is freed, and whether a run then
    // reuses the pages of the run before depends on where the heap's top happens to lie: the
    // floor alone moved between 0.25 and 1.1 ms with it. A fixed threshold (glibc's own
    // starting value) gives every run fresh pages for its large buffers, as a program's start
    // does.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
