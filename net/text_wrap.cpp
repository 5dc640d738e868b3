#include "net/text_wrap.h"

#include <algorithm>
#include <mutex>

#include "core/app.h"
#include "platform/toolkit/canvas.h"
#include "platform/win32/gdi.h"

namespace {

// The box's row font: font 3 of its layout, "微软雅黑" of 14, made the way the
// toolkit makes its fonts. The box's own font object belongs to the UI thread's
// paint manager; this one is made once and shared by the request threads.
win::HFONT RowFont() {
    static std::once_flag once;
    static win::HFONT font = nullptr;
    std::call_once(once, [] {
        win::LOGFONTW lf{};
        lf.lfHeight = -14;
        lf.lfWeight = win::FW_NORMAL;
        lf.lfCharSet = win::DEFAULT_CHARSET;
        const std::wstring face = dui::ResolveFontFace(L"微软雅黑");
        const size_t n = std::min(face.size(), static_cast<size_t>(win::LF_FACESIZE - 1));
        std::copy(face.begin(), face.begin() + static_cast<long>(n), lf.lfFaceName);
        font = win::CreateFontIndirectW(&lf);
    });
    return font;
}

}  // namespace

int WrapLines(std::wstring& out, std::wstring in, int width, const TextFit& fit, const WrapOptions& options) {
    if (in.size() > kMaxWrappedChars) in.resize(kMaxWrappedChars);
    int count = 0;
    bool first = true;
    while (!in.empty()) {
        size_t prefix = 0;
        if (options.indent && !first) {
            in.insert(0, L"  ");
            prefix = 2;
        }
        first = false;
        // Nothing past the width can fit (a character is at least a pixel wide),
        // and nothing past a line break.
        size_t measured = std::min(in.size(), static_cast<size_t>(std::max(width, 1)) + prefix);
        measured = std::min(measured, in.find(L'\n'));
        size_t n = static_cast<size_t>(std::max(0, fit(in.substr(0, measured), width)));
        n = std::min(n, in.size());
        // At least one character that is not the indent goes on every line;
        // otherwise a line of the indent alone is added again on every pass.
        n = std::max(n, std::min(prefix + 1, in.size()));
        if (options.hyphenate && n < in.size()) {
            size_t s = n - 1;
            size_t ahead = 0;
            while (ahead < 3 && s + ahead < in.size() && in[s + ahead] != L' ') ++ahead;
            if (ahead < 3 && s + ahead >= in.size()) {
                n = in.size();  // the rest of the text is a short word: it all goes
            } else {
                if (ahead < 3) {
                    n += ahead;
                    s += ahead;
                }
                // Back to a blank of the text, never into the indent.
                size_t back = 0;
                while (back < 5 && s >= prefix + back && in[s - back] != L' ') ++back;
                if (back < 5 && s >= prefix + back) {
                    n -= back;
                } else {
                    in.insert(n, L"-");
                    ++n;
                }
            }
        }
        bool endedAtBreak = false;
        if (options.newline) {
            const size_t lineBreak = in.find(L'\n');
            if (lineBreak != std::wstring::npos && lineBreak <= n) {
                n = lineBreak + 1;
                endedAtBreak = true;
            }
        }
        if (n < in.size()) {
            out.append(in, 0, n);
            in.erase(0, n);
        } else {
            out += in;
            in.clear();
        }
        if (!endedAtBreak) {
            out += L'\n';
            ++count;
        }
    }
    return count;
}

int WrapTextToWidth(CApp* app, std::wstring& out, const std::wstring& in, const win::RECT& box, int margin,
                    const WrapOptions& options) {
    const win::HWND window = app ? app->GetMainHwnd() : nullptr;
    win::HDC dc = win::GetWindowDC(window);
    win::HGDIOBJ old = dc ? win::SelectObject(dc, RowFont()) : nullptr;
    const TextFit fit = [dc](const std::wstring& text, int width) {
        int fitted = 0;
        win::SIZE size{};
        if (!dc || !win::GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), width, &fitted,
                                               nullptr, &size))
            return static_cast<int>(text.size());
        return fitted;
    };
    const int width = static_cast<int>(box.right - box.left) - margin;
    const int count = WrapLines(out, in, width, fit, options);
    if (dc) {
        win::SelectObject(dc, old);
        win::ReleaseDC(window, dc);
    }
    return count;
}
