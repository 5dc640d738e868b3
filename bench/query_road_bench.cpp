// The query road's hot paths: one keystroke (classification, channel choice and
// the calculator) and one Enter up to the moment the browser would be spawned.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_home.h"
#include "core/app.h"
#include "core/app_links.h"
#include "core/factory.h"
#include "core/settings.h"
#include "platform/win32/clock.h"
#include "platform/win32/shell.h"
#include "query/classifier.h"
#include "query/query_handler.h"
#include "query/query_parts.h"
#include "query/worker.h"

namespace {

void AddChannel(CSettings& settings, const wchar_t* id, const wchar_t* prompt, const wchar_t* className,
                const wchar_t* args) {
    channel_info channel;
    channel.id = id;
    channel.prompt = prompt;
    channel.name = prompt;
    channel.class_ = className;
    channel.args = args;
    channel.flag = L"1";
    channel.kind = ITEM_KIND_WEB_DEFAULT;
    settings.webShortDefault[id] = channel;
}

std::unique_ptr<CApp> MakeApp() {
    LinkQueryLayerOnce();
    auto app = std::make_unique<CApp>();
    CSettings& settings = *app->settings;
    AddChannel(settings, L"WS_D_1", L"bd", L"Baidu", L"");
    AddChannel(settings, L"WS_D_2", L"gg", L"Google", L"");
    AddChannel(settings, L"WS_D_3", L"tq", L"WebCustom", L"weather");
    settings.webShortPromptIndex.clear();
    CSettings::BuildChannelPromptIndex(settings.webShortDefault, settings.webShortPromptIndex);
    app->currentWebChannelId = L"WS_D_1";
    app->defaultBrowser = L"c:\\browsers\\browser.exe";
    return app;
}

const wchar_t* const kTyped[] = {
    L"bd 北京天气", L"1+2*3-4/5", L"www.example.com/path?q=1", L"hello world", L"天气 上海", L"c:\\program files\\a.exe",
};

void BM_Keystroke(benchmark::State& state) {
    BenchHome home;
    std::unique_ptr<CApp> app = MakeApp();
    ResultList rows;
    std::size_t i = 0;
    for (auto _ : state) {
        rows.clear();
        app->queryHandler->OnInputChanged(kTyped[i++ % std::size(kTyped)], 1, 0, &rows);
        benchmark::DoNotOptimize(rows.data());
    }
    app.reset();
}
BENCHMARK(BM_Keystroke);

void BM_ClassifyOnly(benchmark::State& state) {
    CQueryHandler handler;
    std::size_t i = 0;
    for (auto _ : state) {
        user_in record;
        ClassifyInput(kTyped[i++ % std::size(kTyped)], record, handler);
        benchmark::DoNotOptimize(record.kind);
    }
}
BENCHMARK(BM_ClassifyOnly);

// A pasted text of 64 KB: an address whose path segments start with characters
// outside the address's path set, followed by a blank and a word, so that every
// pattern has to give up on it late.
void BM_ClassifyLongPaste(benchmark::State& state) {
    CQueryHandler handler;
    std::wstring pasted = L"example.com";
    while (pasted.size() < static_cast<std::size_t>(state.range(0)) - 6) pasted += L"/!a";
    pasted += L" notes";
    for (auto _ : state) {
        user_in record;
        ClassifyInput(pasted.c_str(), record, handler);
        benchmark::DoNotOptimize(record.kind);
    }
    state.SetLabel(std::to_string(pasted.size()) + " characters");
}
BENCHMARK(BM_ClassifyLongPaste)->Arg(8 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// From Enter to the browser worker's shell call: classification, channel choice,
// the URL filled in the channel's charset, the worker started and registered.
void BM_EnterToBrowserSpawn(benchmark::State& state) {
    BenchHome home;
    win::ScopedManualClock clock;
    clock->SetAutoAdvance(true);
    std::unique_ptr<CApp> app = MakeApp();
    std::atomic<long long> spawnedAt{0};
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall&) {
        spawnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        return true;
    });
    const std::vector<IResultRow*> rows;
    for (auto _ : state) {
        spawnedAt = 0;
        const auto start = std::chrono::steady_clock::now();
        app->RunQuery(L"bd 北京 天气 forecast", rows, RUN_MODE_RUN, ROW_INDEX_LIST_HIDDEN, true);
        while (spawnedAt == 0) std::this_thread::yield();
        const auto spawned = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(spawnedAt));
        state.SetIterationTime(std::chrono::duration<double>(spawned - start).count());
        while (CountWorkers(app.get()) > 0) std::this_thread::yield();
    }
    win::SetShellExecuteRecorder(nullptr);
    app.reset();
}
BENCHMARK(BM_EnterToBrowserSpawn)->UseManualTime();

}  // namespace
