// Cost of reading a language file and of looking one text up through the text service.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/IniFile.h"
#include "base/LangText.h"

namespace {

const std::string kResources = PARLEVO_SOURCE_RES;

void BM_IniFileLoad(benchmark::State& state) {
    const std::string path = kResources + "/lang_cn.ini";
    for (auto _ : state) {
        IniFile file;
        benchmark::DoNotOptimize(file.Load(path));
    }
}
BENCHMARK(BM_IniFileLoad);

void BM_GetLangText(benchmark::State& state) {
    ::setenv("PARLEVO_RES", kResources.c_str(), 1);
    if (LoadLanguageFile("lang_en.ini") != 0) state.SkipWithError("language file missing");
    for (auto _ : state) benchmark::DoNotOptimize(GetLangText("others", "LeaveMeeting"));
}
BENCHMARK(BM_GetLangText);

}  // namespace
