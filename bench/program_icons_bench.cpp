// Typing in the program search with a thousand programs listed, each with an
// icon of its own from the icon theme (a scalable picture, the costliest kind to
// draw), beside the same programs without icons. Every keystroke is one search
// whose rows carry their pictures; a frame is 16.7 ms. And a search whose rows are
// programs themselves (not menu entries) on a desktop of 1,000 and of 10,000 menu
// entries: each row's picture is that of the entry that starts it, so the cost of
// a key should barely grow with the entries.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_home.h"
#include "core/app.h"
#include "platform/win32/paths.h"
#include "query/file_score.h"
#include "query/local_search.h"
#include "query/search_service.h"
#include "query/worker.h"

namespace {

constexpr int kPrograms = 1000;

void WriteFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void MakeDirs(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

// A picture of a few shapes, different for each program.
std::string Svg(int i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", (i * 2654435761u) & 0xFFFFFF);
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
                       "<defs><linearGradient id='g'><stop offset='0' stop-color='") +
           colour +
           "'/><stop offset='1' stop-color='#FFFFFF'/></linearGradient></defs>"
           "<rect x='4' y='4' width='40' height='40' rx='8' fill='url(#g)'/>"
           "<circle cx='24' cy='24' r='12' fill='none' stroke='#202020' stroke-width='3'/>"
           "<path d='M14 34 L24 14 L34 34 Z' fill='" +
           colour + "' opacity='0.7'/></svg>";
}

// One search a key, over the folder with the wanted extension, typed one key after
// the other; first_ms is the first search after the folders were read.
void TimeTyping(benchmark::State& state, const std::string& folder, const wchar_t* extension,
                const std::vector<const wchar_t*>& typed) {
    LinkQueryLayerOnce();
    auto app = std::make_unique<CApp>();
    CSearchService& service = *app->GetSearchService();
    service.searchFolders = {win::ToWindowsPath(folder)};
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, extension);
    auto waitForWorkers = [&] {
        while (CountWorkers(app.get()) > 0) std::this_thread::yield();
    };
    int stamp = 0;
    size_t key = 0;
    auto search = [&] {
        service.StartSearch(typed[key], 0x200, nullptr, ++stamp, 0);
        key = (key + 1) % typed.size();
        waitForWorkers();
    };
    waitForWorkers();
    StartFolderWarmUp(app.get(), service);
    waitForWorkers();
    const auto first = std::chrono::steady_clock::now();
    search();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    for (auto _ : state) search();
}

// From the typed change to the worker having handed its rows (ten, with their
// icons) over. state.range(0): the entries name icons. first_ms is the first
// keystroke after the folders were read, which draws the shown icons once.
void BM_TypingOverPrograms(benchmark::State& state) {
    const bool icons = state.range(0) != 0;
    BenchHome home;
    const std::string share = home.root() + "/share";
    setenv("XDG_DATA_DIRS", share.c_str(), 1);
    const std::string theme = share + "/icons/hicolor";
    MakeDirs(theme + "/scalable/apps");
    WriteFile(theme + "/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps,48x48/apps,scalable/apps\n"
              "[16x16/apps]\nSize=16\nType=Threshold\n[32x32/apps]\nSize=32\nType=Threshold\n"
              "[48x48/apps]\nSize=48\nType=Threshold\n"
              "[scalable/apps]\nSize=128\nType=Scalable\nMinSize=1\nMaxSize=512\n");
    const std::string menu = home.root() + "/.local/share/applications";
    MakeDirs(menu);
    for (int i = 0; i < kPrograms; ++i) {
        const std::string id = "program-" + std::to_string(i);
        if (icons) WriteFile(theme + "/scalable/apps/" + id + ".svg", Svg(i));
        WriteFile(menu + "/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=Program " +
                                                    std::to_string(i) + "\nExec=/bin/true " + id + "\n" +
                                                    (icons ? "Icon=" + id + "\n" : std::string()));
    }
    // What a user types, one key after the other, and back again.
    TimeTyping(state, menu, L"desktop",
               {L"p", L"pr", L"pro", L"prog", L"progr", L"progra", L"program", L"program 1", L"program 12",
                L"program 1", L"program", L"progra", L"progr", L"prog"});
    unsetenv("XDG_DATA_DIRS");
}
BENCHMARK(BM_TypingOverPrograms)->ArgNames({"icons"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From the typed change to the rows handed over, for twenty program rows (shell
// scripts in the searched folder) among state.range(0) menu entries of the system.
void BM_ProgramRowsAmongMenuEntries(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    BenchHome home;
    const std::string share = home.root() + "/share";
    setenv("XDG_DATA_DIRS", share.c_str(), 1);
    const std::string menu = share + "/applications";
    MakeDirs(menu);
    for (int i = 0; i < entries; ++i) {
        const std::string id = "entry-" + std::to_string(i);
        WriteFile(menu + "/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=Entry " + std::to_string(i) +
                                                    "\nExec=/usr/bin/" + id + " %U\nIcon=" + id + "\n");
    }
    const std::string tools = home.root() + "/tools";
    MakeDirs(tools);
    for (int i = 0; i < 20; ++i) {
        const std::string script = tools + "/tool-" + std::to_string(i) + ".sh";
        WriteFile(script, "#!/bin/sh\n");
        chmod(script.c_str(), 0755);
    }
    TimeTyping(state, tools, L"sh", {L"t", L"to", L"too", L"tool", L"too", L"to"});
    unsetenv("XDG_DATA_DIRS");
}
BENCHMARK(BM_ProgramRowsAmongMenuEntries)->ArgNames({"entries"})->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
