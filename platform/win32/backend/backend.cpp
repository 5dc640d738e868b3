#include "platform/win32/backend/backend.h"

#include <atomic>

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

}  // namespace backend
}  // namespace win
