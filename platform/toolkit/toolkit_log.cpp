/*
 * Hands each message to the installed hook, or prints it to standard error without one.
 */
#include "platform/toolkit/toolkit_log.h"

#include <atomic>
#include <cstdio>

namespace dui {
namespace {
std::atomic<LogHook> g_hook{nullptr};
}

void SetLogHook(LogHook hook) { g_hook.store(hook); }

void ToolkitLog(LogLevel level, const std::wstring& message) {
    // Loaded once, so the pointer tested is the pointer called.
    LogHook hook = g_hook.load();
    if (hook) {
        hook(level, message);
        return;
    }
    static const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    std::fprintf(stderr, "toolkit %s: %ls\n", kNames[static_cast<int>(level)], message.c_str());
}

}  // namespace dui
