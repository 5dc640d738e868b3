/*
 * Draws the progress marks from a mutex-guarded source, seeded on first use, and paces the count
 * by them.
 */
#include "installer/progress.h"

#include <mutex>

#include "platform/win32/clock.h"

namespace {

std::mutex g_randomMutex;
std::function<int()> g_random;

}  // namespace

int Random15::Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
}

// With a = 60 and b = 40 the first two tests catch every step, so neither 1500 nor 30 is returned.
win::DWORD ProgressPause(int i, int a, int b) {
    if (i < a) return 50;
    if (i > b) return 100;
    if (i == a || i == b) return 1500;
    return 30;
}

int ProgressMark(int random15) { return random15 * 100 / 32767; }

void SetProgressRandom(std::function<int()> next15) {
    std::lock_guard<std::mutex> guard(g_randomMutex);
    g_random = std::move(next15);
}

int NextProgressRandom() {
    std::lock_guard<std::mutex> guard(g_randomMutex);
    if (!g_random) {
        auto generator = std::make_shared<Random15>(win::GetTickCount());
        g_random = [generator] { return generator->Next(); };
    }
    return g_random();
}
