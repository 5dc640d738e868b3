// Start-up of kelo up to the box shown: the application object (folders, database,
// settings, plug-ins) and the box window made, placed and shown. A first start also
// copies the database into the new per-user folder; a later start finds it there.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/app.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "ui/box_wnd.h"

namespace {

// A home of its own (HOME and the XDG folders) for the benchmark, removed afterwards.
class ScratchHome {
public:
    ScratchHome() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelo-startup-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/run");
        std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        // The program's data beside the built program: default.zq and the seed database.
        win::SetModuleFileNameOverride(win::PathFromUtf8(KELO_BINARY_DIR "/bin/kelo"));
    }
    ~ScratchHome() {
        win::SetModuleFileNameOverride(L"");
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    void ForgetUserData() { std::filesystem::remove_all(root_ + "/.config/tarnel"); }
    bool ok() const { return !root_.empty(); }

private:
    std::string root_;
};

void StartToBoxShown() {
    CApp app;
    CBoxWnd* box = new CBoxWnd(&app);
    app.mainWindow = box;
    box->Create(nullptr);
    box->PlaceBox();
    box->ShowWindow(true, false);
    benchmark::DoNotOptimize(box->GetHWND());
    delete box;
    app.mainWindow = nullptr;
}

void BM_FirstStartToBoxShown(benchmark::State& state) {
    ScratchHome home;
    if (!home.ok()) {
        state.SkipWithError("no scratch home");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        home.ForgetUserData();
        state.ResumeTiming();
        StartToBoxShown();
    }
}
BENCHMARK(BM_FirstStartToBoxShown)->Unit(benchmark::kMillisecond);

void BM_LaterStartToBoxShown(benchmark::State& state) {
    ScratchHome home;
    if (!home.ok()) {
        state.SkipWithError("no scratch home");
        return;
    }
    StartToBoxShown();  // the first start made the per-user folders and database
    for (auto _ : state) StartToBoxShown();
}
BENCHMARK(BM_LaterStartToBoxShown)->Unit(benchmark::kMillisecond);

}  // namespace
