#include "core/shortcut.h"

#include <cwctype>

#include "platform/win32/shell_links.h"

namespace {

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (static_cast<wchar_t>(std::towlower(text[text.size() - tail.size() + i])) != tail[i]) return false;
    }
    return true;
}

}  // namespace

win::HRESULT ResolveShortcut(const std::wstring& path, wchar_t* out) {
    if (out) out[0] = L'\0';
    if (path.empty() || !out) return win::E_INVALIDARG;
    // Callers hand in every kind of file; reading others as links would read
    // whole programs and documents for nothing.
    if (!EndsWithNoCase(path, L".lnk") && !EndsWithNoCase(path, L".desktop")) return win::E_FAIL;
    win::ShellLink link;
    win::HRESULT hr = link.Load(path.c_str());
    if (win::FAILED(hr)) return hr;
    hr = link.Resolve(nullptr, win::SLR_NO_UI);
    if (win::FAILED(hr)) return hr;
    hr = link.GetPath(out, win::MAX_PATH, nullptr, win::SLGP_RAWPATH);
    if (win::FAILED(hr)) out[0] = L'\0';
    return hr;
}
