// Operator detection over a full operator table (200 operators, 100 ten-digit prefixes and 20
// gate names each) for a 15-character number, as on every keystroke, beside its floor: a plain
// loop of memmem calls over the same prefixes. Then composition of a 160-letter Cyrillic
// message through a KOI8-R gate, alone and as a send over a full gateway table, and through a
// UTF-8 gate as a form and as a JSON body with Basic authentication. Then reading and judging
// a chunked answer of 64 KiB as it comes in one piece and as a gate that trickles it byte by
// byte sends it: a call for each byte costs more per byte, but as the reader looks at each
// byte once, no more for a longer answer (a reader that started over at each piece would take
// seconds); and a chunked JSON answer of that size judged by replyjson and messageid, beside
// the same judged by a reply string. Last, the count of a 10,000-character memo in SMS terms
// as the window makes it at every keystroke: the memo's UTF-8 converted to Windows-1251 and
// counted, and the count alone; goal: under a millisecond. The "allocs" counter is the number
// of heap allocations per iteration.
#include "GateFixture.h"
#include "answer/AnswerRules.h"
#include "answer/GateAnswer.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> allocations{0};

} // namespace

// None of the three is inlined: GCC would otherwise see malloc() and free() meet operator
// new and delete at one call site and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace telvoro;

constexpr const char* kNumber = "+79021234567890"; // 15 characters

// Random ten-digit prefixes that the number does not hold, except the very last one, so that
// the whole table is scanned and one operator's 20 gates are listed.
std::unique_ptr<OperatorTable> fullOperatorTable(bool withMatch) {
    auto table = std::make_unique<OperatorTable>();
    std::mt19937 random(2001);
    std::uniform_int_distribution<int> digit(0, 9);
    const std::string_view number = kNumber;
    table->count = static_cast<std::int32_t>(kMaxOperators);
    for (std::size_t op = 0; op < kMaxOperators; ++op) {
        Operator& record = table->records[op];
        record.name = "Operator" + std::to_string(op);
        record.prefixescount = static_cast<std::int32_t>(kMaxPrefixes);
        for (auto& prefix : record.prefixes) {
            std::string digits;
            do {
                digits.clear();
                for (int i = 0; i < 10; ++i) {
                    digits += static_cast<char>('0' + digit(random));
                }
            } while (number.find(digits) != std::string_view::npos);
            prefix = digits;
        }
        record.supportedgatescount = static_cast<std::int32_t>(kMaxOperatorGates);
        for (std::size_t g = 0; g < kMaxOperatorGates; ++g) {
            record.gates[g] = "Gateway of op " + std::to_string(op) + " #" + std::to_string(g);
        }
    }
    if (withMatch) {
        table->records[kMaxOperators - 1].prefixes[kMaxPrefixes - 1] = "9021234567";
    }
    return table;
}

void BM_DetectOperator(benchmark::State& state) {
    const auto table = fullOperatorTable(state.range(0) != 0);
    MessageValues values;
    values.phoneNumber = kNumber;
    detectOperator(*table, values);
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        detectOperator(*table, values);
        benchmark::DoNotOptimize(values);
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["gates"] = double(values.gateList.size());
}
BENCHMARK(BM_DetectOperator)->ArgName("match")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MemmemFloor(benchmark::State& state) {
    const auto table = fullOperatorTable(state.range(0) != 0);
    const std::size_t numberSize = std::strlen(kNumber);
    for (auto _ : state) {
        int matches = 0;
        for (const Operator& record : table->inUse()) {
            for (const auto& prefix : record.prefixesInUse()) {
                matches +=
                    memmem(kNumber, numberSize, prefix.view().data(), prefix.size()) != nullptr;
            }
        }
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_MemmemFloor)->ArgName("match")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// GateOne of the worked catalogue, as loaded.
Gateway koi8rGate(std::string_view name) {
    return testing::loadedGate(testing::workedGateOneSection(name));
}

MessageValues cyrillicMessage() {
    MessageValues values;
    values.phoneNumber = "+7 902 1234567";
    std::mt19937 random(160);
    std::uniform_int_distribution<int> letter(0xC0, 0xFF);
    for (int i = 0; i < 160; ++i) {
        values.messageText += i % 7 == 6 ? ' ' : static_cast<char>(letter(random));
    }
    values.gateText = "GateOne";
    return values;
}

void BM_ComposeRequest(benchmark::State& state) {
    const Gateway gate = koi8rGate("GateOne");
    const MessageValues values = cyrillicMessage();
    TCyrCoder coder;
    const FormEncoder encoder;
    std::size_t bytes = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        const std::string request = composeRequest(gate, values, coder, encoder);
        bytes = request.size();
        benchmark::DoNotOptimize(request.data());
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ComposeRequest);

// The same letters through a UTF-8 gate of today: a form, and a JSON body with Basic
// authentication whose secret comes from the environment, looked up on every send as a send
// does. Goal: the JSON gate's request within 1.5 times the form gate's.
Gateway utf8Gate(bool json) {
    Gateway gate = koi8rGate("GateOne");
    gate.encoding = "UTF8";
    if (json) {
        gate.body = R"({"from": "Telvoro", "to": "{number}", "text": "{text}"})";
        gate.bodyformat = "json";
        gate.contenttype = "application/json";
        gate.user = "bench-account";
        gate.secret = "env:TELVORO_BENCH_SECRET";
        gate.headerscount = 1;
        gate.headers[0] = "Authorization: Basic {basic}";
    }
    return gate;
}

void BM_ComposeUtf8(benchmark::State& state) {
    const bool json = state.range(0) != 0;
    ::setenv("TELVORO_BENCH_SECRET", "a secret of some 32 characters..", 1);
    const Gateway gate = utf8Gate(json);
    const MessageValues values = cyrillicMessage();
    TCyrCoder coder = sendConverter();
    const FormEncoder encoder;
    CatalogueSecrets secrets("", [](const Gateway&) { return std::optional<std::string>(); });
    std::size_t bytes = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        const GateRequest request = composeGateRequest(gate, values, coder, encoder, secrets);
        bytes = request.bytes.size();
        benchmark::DoNotOptimize(request.bytes.data());
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ComposeUtf8)->ArgName("json")->Arg(0)->Arg(1);

void BM_SendOverFullGatewayTable(benchmark::State& state) {
    auto gates = std::make_unique<GatewayTable>();
    gates->count = static_cast<std::int32_t>(kMaxGateways);
    for (std::size_t g = 0; g + 1 < kMaxGateways; ++g) {
        gates->records[g] = koi8rGate("Gate" + std::to_string(g));
    }
    gates->records[kMaxGateways - 1] = koi8rGate("GateOne");
    const MessageValues values = cyrillicMessage();
    TCyrCoder coder;
    const FormEncoder encoder;
    for (auto _ : state) {
        const Composition composition = composeDeliveries(*gates, values, coder, encoder, {});
        benchmark::DoNotOptimize(composition.deliveries.data());
    }
}
BENCHMARK(BM_SendOverFullGatewayTable);

// A chunked answer that fills the whole limit, in chunks of 100 bytes, the reply string last.
std::string chunkedAnswer() {
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk = "64\r\n" + std::string(100, 'x') + "\r\n";
    while (answer.size() + chunk.size() + 32 < kAnswerLimit) {
        answer += chunk;
    }
    return answer + "8\r\naccepted\r\n0\r\n\r\n";
}

void BM_ReadAndJudgeAnswer(benchmark::State& state) {
    const std::string answer = chunkedAnswer();
    const auto piece = static_cast<std::size_t>(state.range(0));
    DeliveryTerms terms;
    terms.replyString = "accepted";
    for (auto _ : state) {
        AnswerReader reader;
        for (std::size_t at = 0; at < answer.size(); at += piece) {
            reader.append(std::string_view(answer).substr(at, piece));
        }
        const Verdict verdict = judgeAnswer(reader.answer(), terms);
        benchmark::DoNotOptimize(verdict.outcome);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_ReadAndJudgeAnswer)->Arg(64 * 1024)->Arg(1);

// A chunked answer of the same size whose body is the JSON of a REST gateway's messages, the
// one sent last: what judging by replyjson and messageid adds to reading it, beside the same
// answer judged by a reply string alone.
struct JsonAnswer {
    std::string bytes;
    std::string last; // the pointer to the last message
};

JsonAnswer chunkedJsonAnswer() {
    std::string body = R"({"message-count": "N", "messages": [)";
    int count = 0;
    // with the chunks' framing, within the limit
    while (body.size() + 256 < kAnswerLimit * 9 / 10) {
        body += R"({"to": "79021234567", "message-id": "0A00000000000)" + std::to_string(count) +
                R"(", "status": "0", "remaining-balance": "3.14"},)";
        ++count;
    }
    body += R"({"to": "79021234567", "message-id": "0A0000001234ABCD", "status": "0"}]})";
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 100) {
        const std::string chunk = body.substr(at, 100);
        char size[8];
        std::snprintf(size, sizeof size, "%zx", chunk.size());
        answer.append(size).append("\r\n").append(chunk).append("\r\n");
    }
    return {answer + "0\r\n\r\n", "/messages/" + std::to_string(count)};
}

void BM_ReadAndJudgeJsonAnswer(benchmark::State& state) {
    const auto [answer, last] = chunkedJsonAnswer();
    DeliveryTerms terms;
    if (state.range(0) != 0) {
        terms.replyJson = JsonRule{last + "/status", "0"};
        terms.messageIdPointer = last + "/message-id";
    } else {
        terms.replyString = "0A0000001234ABCD";
    }
    for (auto _ : state) {
        AnswerReader reader;
        reader.append(answer);
        const Verdict verdict = judgeAnswer(reader.answer(), terms);
        if (verdict.outcome != Outcome::delivered) {
            state.SkipWithError(verdict.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(verdict.outcome);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_ReadAndJudgeJsonAnswer)->ArgName("json")->Arg(0)->Arg(1);

// 10,000 characters of words, spaces and line breaks: Latin only (GSM-7, with an extension
// character now and then), or Cyrillic and Latin mixed (UCS-2), in UTF-8 as Qt gives the memo.
std::string memo(bool cyrillic) {
    const std::vector<std::string> latin = {"Meet", "you", "at", "seven", "[ok]", "SMS", "a"};
    const std::vector<std::string> russian = {"Привет", "мир", "сообщение", "Москва", "тест"};
    std::mt19937 random(10000);
    std::string text;
    std::size_t characters = 0;
    while (characters < 10000) {
        const bool word = !cyrillic || random() % 2 == 0;
        const std::string& piece =
            word ? latin[random() % latin.size()] : russian[random() % russian.size()];
        const std::string gap = random() % 10 == 0 ? "\r\n" : " ";
        text += piece + gap;
        characters += (word ? piece.size() : piece.size() / 2) + gap.size();
    }
    return text;
}

void BM_CountMemo(benchmark::State& state) {
    const bool cyrillic = state.range(0) != 0;
    const std::string utf8 = memo(cyrillic);
    Gateway gate = koi8rGate("GateOne");
    gate.coding = "auto";
    MessageLength length;
    for (auto _ : state) {
        length = measureMessage(toWindows1251(utf8), gate);
        benchmark::DoNotOptimize(length);
    }
    state.counters["units"] = double(length.units);
    state.counters["parts"] = double(length.parts);
}
BENCHMARK(BM_CountMemo)->ArgName("cyrillic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The count alone, of the memo already in Windows-1251.
void BM_MeasureMessage(benchmark::State& state) {
    const std::string text = toWindows1251(memo(state.range(0) != 0));
    Gateway gate = koi8rGate("GateOne");
    gate.coding = "auto";
    for (auto _ : state) {
        benchmark::DoNotOptimize(measureMessage(text, gate));
    }
}
BENCHMARK(BM_MeasureMessage)->ArgName("cyrillic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
