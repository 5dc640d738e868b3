// Loading the shipped default settings (default.zq of the build) into a store.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "platform/win32/paths.h"

namespace {

void BM_LoadShippedDefaults(benchmark::State& state) {
    // Drive C: is a private folder, so the download folder the load makes stays in it.
    char folder[] = "/tmp/kelo-settings-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = folder;
    const std::string file = std::string(KELO_BINARY_DIR) + "/bin/default.zq";
    win::SetDriveTable({{L'C', root, win::DRIVE_FIXED}});
    const std::wstring path(file.begin(), file.end());
    size_t items = 0;
    for (auto _ : state) {
        CSettings settings;
        settings.Load(path, static_cast<ISettingsHost*>(nullptr));
        items = settings.webShortDefault.size() + settings.siteShortDefault.size() + settings.appDefault.size();
        benchmark::DoNotOptimize(items);
    }
    win::ResetDriveTable();
    const std::string clean = "rm -rf '" + root + "'";
    if (std::system(clean.c_str()) != 0) state.SkipWithError("temporary folder left behind");
    if (items == 0) state.SkipWithError("default.zq of the build is missing or empty");
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_LoadShippedDefaults);

}  // namespace
