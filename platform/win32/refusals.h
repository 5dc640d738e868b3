// Internal: where the layer reports outside input it refused (a damaged or
// oversized picture file): the program routes it into its own log.
#pragma once

#include <string>

namespace win {

using RefusalHook = void (*)(const std::wstring& message);

// Null restores the default (standard error).
void SetRefusalHook(RefusalHook hook);
void ReportRefusal(const std::wstring& message);

}  // namespace win
