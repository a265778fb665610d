// Cost of the code-page service on a user-name-sized text: guessing a code page (done for every line a
// text box paints), decoding received bytes, and the strict iconv conversion underneath for comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "base/CodePageInfo.h"
#include "base/RateMeter.h"
#include "sys/CodePage.h"

namespace {
const std::wstring kKorean = L"회의실 참가자 김철수";  // guessed after the system code page fails
const std::string kGbk = "\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7 hello";
}  // namespace

static void BM_GuessCodePageAscii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GuessCodePage(L"Meeting room 12"));
}
BENCHMARK(BM_GuessCodePageAscii);

static void BM_GuessCodePageKorean(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GuessCodePage(kKorean.c_str()));
}
BENCHMARK(BM_GuessCodePageKorean);

static void BM_ToWideString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ToWideString(kGbk, 936));
}
BENCHMARK(BM_ToWideString);

static void BM_StrictCodePageToWide(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plat::CodePageToWide(936, kGbk));
}
BENCHMARK(BM_StrictCodePageToWide);

static void BM_WideToAnsiCut(benchmark::State& state) {
    char out[12];
    for (auto _ : state) benchmark::DoNotOptimize(WideToAnsi(L"中文会议室名称很长很长", out, sizeof out));
}
BENCHMARK(BM_WideToAnsiCut);

static void BM_RateMeterAddAndRead(benchmark::State& state) {
    RateMeter meter(10);
    for (auto _ : state) {
        meter.Add(1400);
        benchmark::DoNotOptimize(meter.KBytesPerSecond());
    }
}
BENCHMARK(BM_RateMeterAddAndRead);
