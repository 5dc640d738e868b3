/*
 * Turns a link's fields into the text of a desktop entry and reads such entries back. The setters
 * only fill fields. Save needs a target, writes the Linux forms a desktop acts on, and adds
 * X-Kelo-* keys with the Windows forms. Load prefers those keys and falls back to the standard
 * ones, so entries written by other programs can be read too. Resolve and GetPath answer from the
 * fields and touch no file.
 */
#include "platform/win32/shell_links.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "platform/win32/text.h"
#include "platform/win32/xdg.h"

namespace win {

namespace {

std::string Utf8(const std::wstring& w) {
    std::string s;
    WideToMultiByte(CP_UTF8, w, s);
    return s;
}

std::wstring Wide(const std::string& s) {
    std::wstring w;
    MultiByteToWide(CP_UTF8, s, w);
    return w;
}

// Only s is lowered, so tail must be given in lower case: L".lnk" matches "App.LNK", while a tail
// of L".LNK" would match nothing.
bool EndsWithNoCase(const std::wstring& s, const wchar_t* tail) {
    size_t n = wcslen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(s[s.size() - n + i]) != tail[i]) return false;
    return true;
}

}  // namespace

namespace {

std::wstring StoredName(const std::wstring& linkPath) {
    std::wstring p = linkPath;
    // Four is the length of ".lnk": "Report.LNK" becomes "Report.desktop". A name with another
    // ending is kept as it is, so "Report.desktop" can be passed directly.
    if (EndsWithNoCase(p, L".lnk")) p = p.substr(0, p.size() - 4) + L".desktop";
    return p;
}

}  // namespace

std::string ShellLinkFile(const std::wstring& linkPath) { return ToLinuxPathExact(StoredName(linkPath)); }

HRESULT ShellLink::SetPath(LPCWSTR path) {
    // Null clears the field, here and in the setters below; a std::wstring must not be assigned a
    // null pointer.
    target_ = path ? path : L"";
    return S_OK;
}
HRESULT ShellLink::SetArguments(LPCWSTR args) {
    arguments_ = args ? args : L"";
    return S_OK;
}
HRESULT ShellLink::SetDescription(LPCWSTR text) {
    description_ = text ? text : L"";
    return S_OK;
}
HRESULT ShellLink::SetWorkingDirectory(LPCWSTR dir) {
    workingDir_ = dir ? dir : L"";
    return S_OK;
}
HRESULT ShellLink::SetIconLocation(LPCWSTR path, int index) {
    icon_ = path ? path : L"";
    iconIndex_ = index;
    return S_OK;
}
HRESULT ShellLink::SetShowCmd(int showCmd) {
    showCmd_ = showCmd;
    return S_OK;
}

HRESULT ShellLink::Save(LPCWSTR linkPath) {
    if (!linkPath || target_.empty()) return E_INVALIDARG;
    std::string file = ShellLinkFile(linkPath);
    if (file.empty()) return E_FAIL;
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept. Only the
    // last dot is cut next: "/d/Tool 1.2.desktop" gives the name "Tool 1.2".
    std::string name = file.substr(file.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    std::string target = ToLinuxPath(target_);
    struct stat st;
    // A target that cannot be examined counts as a program, not as a folder.
    bool folder = stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::string content = "[Desktop Entry]\n";
    content += "Name=" + xdg::EscapeValue(name) + "\n";
    if (!description_.empty()) content += "Comment=" + xdg::EscapeValue(Utf8(description_)) + "\n";
    if (folder) {
        // A folder is opened by its URL and gets no Exec, so arguments and working directory have
        // no part in this branch.
        content += "Type=Link\nURL=file://" + xdg::EscapeValue(target) + "\n";
    } else {
        std::vector<std::string> argv{target};
        if (!arguments_.empty()) {
            // The "x " stands in for the program name, which a command line has first; the loop
            // starts at 1 to drop it. Arguments of -a "b c" split into x, -a and b c, and the last
            // two follow the target in argv.
            std::vector<std::wstring> args = SplitCommandLine(L"x " + arguments_);
            for (size_t i = 1; i < args.size(); ++i) argv.push_back(Utf8(args[i]));
        }
        // Two layers in this order: QuoteExec joins the arguments into one command line, then
        // EscapeValue makes that line fit as a value of the file.
        content += "Type=Application\nExec=" + xdg::EscapeValue(xdg::QuoteExec(argv)) + "\n";
        if (!workingDir_.empty()) content += "Path=" + xdg::EscapeValue(ToLinuxPath(workingDir_)) + "\n";
    }
    if (!icon_.empty()) content += "Icon=" + xdg::EscapeValue(ToLinuxPath(icon_)) + "\n";
    // The text as the caller set it, since the converted path above need not lead back to the same
    // Windows spelling.
    content += "X-Kelo-Target=" + xdg::EscapeValue(Utf8(target_)) + "\n";
    if (!arguments_.empty()) content += "X-Kelo-Arguments=" + xdg::EscapeValue(Utf8(arguments_)) + "\n";
    content += "X-Kelo-ShowCmd=" + std::to_string(showCmd_) + "\n";
    // Desktops start only entries that may be executed.
    return xdg::WriteFileAtomically(file, content, 0755) ? S_OK : E_FAIL;
}

HRESULT ShellLink::Load(LPCWSTR linkPath) {
    if (!linkPath) return E_INVALIDARG;
    std::string file = ToLinuxPath(linkPath);
    struct stat st;
    // The name as given comes first; only if it is absent is the stored name tried, so "App.lnk"
    // finds the "App.desktop" that Save wrote.
    if (file.empty() || stat(file.c_str(), &st) != 0) file = ToLinuxPath(StoredName(linkPath));
    auto keys = xdg::ReadDesktopEntry(file);
    // Up to here no field has changed, so a failed load leaves the link as it was.
    if (keys.empty()) return E_FAIL;
    if (keys.count("X-Kelo-Target")) {
        target_ = Wide(keys["X-Kelo-Target"]);
    } else if (keys.count("Exec")) {
        std::vector<std::string> argv = xdg::SplitExec(keys["Exec"]);
        // Only the program is taken from a foreign Exec. Its arguments do not reach arguments_;
        // they remain readable in exec_, which holds the whole line.
        target_ = argv.empty() ? L"" : ToWindowsPath(argv[0]);
    } else if (keys.count("URL") && keys["URL"].compare(0, 7, "file://") == 0) {
        target_ = ToWindowsPath(keys["URL"].substr(7));
    }
    arguments_ = keys.count("X-Kelo-Arguments") ? Wide(keys["X-Kelo-Arguments"]) : L"";
    description_ = keys.count("Comment") ? Wide(keys["Comment"]) : L"";
    name_ = Wide(xdg::LocalizedValue(keys, "Name"));
    plainName_ = keys.count("Name") ? Wide(keys["Name"]) : L"";
    genericName_ = Wide(xdg::LocalizedValue(keys, "GenericName"));
    keywords_ = Wide(xdg::LocalizedValue(keys, "Keywords"));
    trusted_ = xdg::IsTrustedEntry(file);
    programMissing_ = xdg::TryExecMissing(keys);
    masked_ = xdg::IsMaskedEntry(file);
    exec_ = keys.count("Exec") ? Wide(keys["Exec"]) : L"";
    // An entry meant for other desktops (OnlyShowIn, NotShowIn) is not in this desktop's menus.
    hidden_ = keys["NoDisplay"] == "true" || keys["Hidden"] == "true" || !xdg::ShownInCurrentDesktop(keys);
    loaded_ = true;
    return S_OK;
}

HRESULT ShellLink::Resolve(HWND, DWORD) { return loaded_ ? S_OK : E_FAIL; }

HRESULT ShellLink::GetPath(LPWSTR buffer, int size, void*, DWORD) {
    if (!buffer || size <= 0) return E_INVALIDARG;
    // One place is kept for the terminator, and a longer target is cut: with size 4, "C:\App"
    // gives "C:\" and the closing zero.
    int n = std::min<int>(static_cast<int>(target_.size()), size - 1);
    std::memcpy(buffer, target_.c_str(), static_cast<size_t>(n) * sizeof(wchar_t));
    buffer[n] = 0;
    return target_.empty() ? S_FALSE : S_OK;
}

}  // namespace win
