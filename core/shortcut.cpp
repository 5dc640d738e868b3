#include "core/shortcut.h"

win::HRESULT ResolveShortcut(const std::wstring& path, wchar_t* out) {
    if (out) out[0] = L'\0';
    if (path.empty() || !out) return win::E_INVALIDARG;
    return win::E_NOTIMPL;
}
