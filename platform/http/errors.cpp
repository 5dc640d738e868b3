#include "platform/http/errors.h"

#include "platform/win32/error.h"

namespace winhttp {

// One last error per thread for the whole platform layer.
uint32_t GetLastError() { return win::GetLastError(); }
void SetLastError(uint32_t code) { win::SetLastError(code); }

}  // namespace winhttp
