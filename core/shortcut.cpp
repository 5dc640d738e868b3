#include "core/shortcut.h"

#include "platform/win32/shell_links.h"
#include "platform/win32/text.h"

namespace {

bool IsShortcutName(const std::wstring& path) {
    const std::wstring name = win::FoldCase(path);
    for (const std::wstring tail : {L".lnk", L".desktop"}) {
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return true;
    }
    return false;
}

}  // namespace

win::HRESULT ResolveShortcut(const std::wstring& path, wchar_t* out) {
    if (out) out[0] = L'\0';
    if (path.empty() || !out) return win::E_INVALIDARG;
    // Callers hand in every kind of file; reading others as links would read
    // whole programs and documents for nothing.
    if (!IsShortcutName(path)) return win::E_FAIL;
    win::ShellLink link;
    win::HRESULT hr = link.Load(path.c_str());
    if (win::FAILED(hr)) return hr;
    hr = link.Resolve(nullptr, win::SLR_NO_UI);
    if (win::FAILED(hr)) return hr;
    hr = link.GetPath(out, win::MAX_PATH, nullptr, win::SLGP_RAWPATH);
    if (win::FAILED(hr)) out[0] = L'\0';
    return hr;
}
