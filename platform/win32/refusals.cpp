/*
 * Passes each message to the hook in place, loading the pointer once so the one tested is the one
 * called, or else prints it.
 */
#include "platform/win32/refusals.h"

#include <atomic>
#include <cstdio>

namespace win {
namespace {
std::atomic<RefusalHook> g_hook{nullptr};
}

void SetRefusalHook(RefusalHook hook) { g_hook.store(hook); }

void ReportRefusal(const std::wstring& message) {
    if (RefusalHook hook = g_hook.load()) {
        hook(message);
        return;
    }
    std::fprintf(stderr, "refused: %ls\n", message.c_str());
}

}  // namespace win
