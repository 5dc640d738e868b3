/*
 * Keeps the launcher's startup id from its removal from the environment until one caller claims
 * it; the mutex guards both steps.
 */
#include "platform/win32/backend/x11/startup_id.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace win {
namespace x11 {

namespace {

std::mutex g_mutex;
std::string g_taken;

}  // namespace

void TakeStartupIdFromEnvironment() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    if (!id) return;
    // Copied first, because the pointer may not outlive unsetenv.
    g_taken = id;
    unsetenv("DESKTOP_STARTUP_ID");
}

std::string ClaimStartupId() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_taken, std::string());
}

}  // namespace x11
}  // namespace win
