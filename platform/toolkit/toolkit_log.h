#pragma once
// Where the toolkit reports what it cannot do (a missing picture or layout, a
// control that cannot be created). The program routes it into its own log.
#include <string>

namespace dui {

enum class LogLevel { Debug, Info, Warn, Error };
using LogHook = void (*)(LogLevel level, const std::wstring& message);

// Null restores the default (standard error).
void SetLogHook(LogHook hook);
void ToolkitLog(LogLevel level, const std::wstring& message);

}  // namespace dui
