#include "platform/win32/backend/backend.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32/backend/x11/x11_backend.h"

namespace win {
namespace backend {

Backend& HeadlessBackend();  // backend/headless/desktop.cpp

namespace {
std::atomic<Backend*> g_installed{nullptr};
}  // namespace

Backend& Current() {
    Backend* b = g_installed.load();
    return b ? *b : HeadlessBackend();
}

void Install(Backend* backend) { g_installed.store(backend); }

void OpenDisplay(InputMethodOpen inputMethod) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name || g_installed.load()) return;
    if (Backend* x = x11::OpenBackend(inputMethod)) Install(x);
}

void CloseDisplay() {
    // The backend object stays: threads still ending may ask it for monitors.
    if (Backend* b = g_installed.load()) b->Close();
}

}  // namespace backend
}  // namespace win
