// The real kelo on a virtual X server: from the process's start to its box mapped
// and drawn on the display, and its resident memory at idle after that first show.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

const char kKelo[] = KELO_BINARY_DIR "/bin/kelo";

bool BoxShown(Display* dpy) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    bool shown = false;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n && !shown; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(dpy, children[i], &hint)) continue;
        XWindowAttributes a;
        shown = hint.res_name && std::strcmp(hint.res_name, "BoxWnd") == 0 &&
                XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children) XFree(children);
    return shown;
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, kKelo, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// A figure of /proc/<pid>/status in kB: VmRSS (all resident pages, shared
// libraries included) or RssAnon (the process's own memory).
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

void BM_X11StartToBoxMapped(benchmark::State& state) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    Display* dpy = xvfb.Started() ? XOpenDisplay(xvfb.Name().c_str()) : nullptr;
    if (!dpy) {
        state.SkipWithError("no Xvfb");
        return;
    }
    long rss = 0, own = 0;
    for (auto _ : state) {
        const pid_t pid = Spawn({kKelo});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!BoxShown(dpy) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        state.PauseTiming();
        // Idle: its start-up work is done well within this.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        rss = StatusKb(pid, "VmRSS");
        own = StatusKb(pid, "RssAnon");
        const pid_t quit = Spawn({kKelo, "quit"});
        waitpid(quit, nullptr, 0);
        waitpid(pid, nullptr, 0);
        while (BoxShown(dpy)) std::this_thread::yield();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = static_cast<double>(rss) / 1024.0;
    state.counters["own_MB"] = static_cast<double>(own) / 1024.0;
    XCloseDisplay(dpy);
}
BENCHMARK(BM_X11StartToBoxMapped)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
