#include "platform/win32/shell.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win32/backend/backend.h"
#include "platform/win32/error.h"
#include "platform/win32/file_read.h"
#include "platform/win32/file_tree.h"
#include "platform/win32/gdi.h"
#include "platform/win32/handles.h"
#include "platform/win32/icon_files.h"
#include "platform/win32/paths.h"
#include "platform/win32/program_kind.h"
#include "platform/win32/shell_items.h"
#include "platform/win32/shell_links.h"
#include "platform/win32/spawn.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"
#include "platform/win32/xdg.h"

namespace win {

HLOCAL LocalFree(HLOCAL mem) {
    std::free(mem);
    return nullptr;
}

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
    std::vector<std::wstring> out;
    size_t i = 0, n = line.size();
    // The program name: up to a blank, or within quotes; backslashes are literal.
    std::wstring prog;
    if (i < n && line[i] == L'"') {
        ++i;
        while (i < n && line[i] != L'"') prog += line[i++];
        if (i < n) ++i;
    } else {
        while (i < n && line[i] != L' ' && line[i] != L'\t') prog += line[i++];
    }
    out.push_back(prog);
    while (true) {
        while (i < n && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool inQuote = false;
        while (i < n && (inQuote || (line[i] != L' ' && line[i] != L'\t'))) {
            if (line[i] == L'\\') {
                size_t bs = 0;
                while (i < n && line[i] == L'\\') {
                    ++bs;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    arg.append(bs / 2, L'\\');
                    if (bs % 2) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    arg.append(bs, L'\\');
                }
            } else if (line[i] == L'"') {
                if (inQuote && i + 1 < n && line[i + 1] == L'"') {
                    arg += L'"';  // "" inside quotes is a literal quote
                    i += 2;
                    continue;
                }
                inQuote = !inQuote;
                ++i;
            } else {
                arg += line[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

std::wstring QuoteShellArgument(const std::wstring& text) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled, and the quote is escaped.
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    if (!count) return nullptr;
    std::vector<std::wstring> args = SplitCommandLine(commandLine ? commandLine : L"");
    size_t bytes = sizeof(LPWSTR) * (args.size() + 1);
    for (auto& a : args) bytes += (a.size() + 1) * sizeof(wchar_t);
    char* block = static_cast<char*>(std::calloc(1, bytes));
    if (!block) return nullptr;
    LPWSTR* table = reinterpret_cast<LPWSTR*>(block);
    wchar_t* text = reinterpret_cast<wchar_t*>(block + sizeof(LPWSTR) * (args.size() + 1));
    for (size_t i = 0; i < args.size(); ++i) {
        table[i] = text;
        std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(wchar_t));
        text += args[i].size() + 1;
    }
    *count = static_cast<int>(args.size());
    return table;
}

namespace {

std::mutex g_recorderMutex;
std::function<bool(const ShellExecuteCall&)> g_recorder;

std::string Utf8(const std::wstring& w) {
    std::string s;
    WideToMultiByte(CP_UTF8, w, s);
    return s;
}

bool IsUrl(const std::wstring& s) {
    size_t colon = s.find(L"://");
    if (colon == std::wstring::npos || colon < 2) {
        return s.compare(0, 7, L"mailto:") == 0;
    }
    for (size_t i = 0; i < colon; ++i)
        if (!IsAsciiLetter(s[i]) && s[i] != L'+' && s[i] != L'-' && s[i] != L'.') return false;
    return true;
}

// Starts the program detached from us; its end is collected so no zombie stays.
// 0 when started, otherwise why not (an errno value).
// With process, *process gets a handle that is signalled when the program ends.
int Spawn(const std::vector<std::string>& argv, const std::string& dir, HANDLE* process) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ChildStart child;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(child.Actions(), dir.c_str());
#else
    (void)dir;
#endif
    // Started for the user: the program's window may take the keyboard from the
    // window the user started it in.
    const std::string startupId = backend::Current().StartupIdForChild();
    if (!startupId.empty()) child.SetVariable("DESKTOP_STARTUP_ID=" + startupId);
    pid_t pid;
    int rc = child.Start(&pid, args.data());
    if (rc != 0) return rc;
    HANDLE reaper = nullptr;
    if (process) {
        reaper = detail::NewProcessHandle();
        DuplicateHandle(GetCurrentProcess(), reaper, GetCurrentProcess(), process, 0, FALSE, DUPLICATE_SAME_ACCESS);
    }
    std::thread([pid, reaper] {
        int status = 0;
        pid_t got;
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!reaper) return;
        // A program ended by a signal reports failure, as one that crashed would.
        const DWORD code = got == pid && WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
        detail::ProcessEnded(reaper, code);
        CloseHandle(reaper);
    }).detach();
    return 0;
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The Windows path that a file URL with a drive letter ("file:///c:/dir/a%20b.txt")
// names, its escapes decoded as UTF-8 (kept as written when they do not decode);
// empty for any other text.
std::wstring DrivePathOfFileUrl(const std::wstring& s) {
    static const wchar_t kScheme[] = L"file:///";
    const size_t n = sizeof kScheme / sizeof kScheme[0] - 1;
    if (s.size() < n + 2) return std::wstring();
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(s[i]) != kScheme[i]) return std::wstring();
    const wchar_t letter = s[n];
    const bool drive = IsAsciiLetter(letter) && s[n + 1] == L':' &&
                       (s.size() == n + 2 || s[n + 2] == L'/' || s[n + 2] == L'\\');
    if (!drive) return std::wstring();
    const std::wstring path = s.substr(n);
    std::string bytes;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 && HexDigit(path[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2])));
            i += 2;
        } else {
            bytes += Utf8(std::wstring(1, path[i]));
        }
    }
    std::wstring decoded;
    return MultiByteToWide(CP_UTF8, bytes, decoded) ? decoded : path;
}

// A name that Windows runs as a program whatever its content (PATHEXT's own kinds).
// Such a file is a program or nothing: handed to the desktop's opener it could be
// run by whatever the desktop binds to it, without the rights a program needs here.
bool HasProgramExtension(const std::string& path) {
    static const char* const kProgram[] = {".exe", ".com", ".bat", ".cmd"};
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(LowerAscii(static_cast<wchar_t>(c)));
    for (const char* ext : kProgram)
        if (tail == ext) return true;
    return false;
}

// A relative document name starting with "-" would read as an option of the opener.
std::string DocumentArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// documentOpener: for a program, the opener that takes the file instead when the
// system cannot run it (a document on a drive that marks every file executable).
// process: where the started process's handle goes, when the caller wants one.
int Finish(ShellExecuteCall& call, HANDLE* process, bool start, const std::string& dir,
           const std::string& documentOpener = "") {
    std::function<bool(const ShellExecuteCall&)> recorder;
    {
        std::lock_guard<std::mutex> lock(g_recorderMutex);
        recorder = g_recorder;
    }
    if (recorder && recorder(call)) return call.result;
    if (start && call.result > 32) {
        int err = Spawn(call.argv, dir, process);
        if (err == ENOEXEC && !documentOpener.empty())
            err = Spawn({documentOpener, DocumentArgument(call.argv[0])}, dir, process);
        if (err != 0) return SE_ERR_NOASSOC;
    }
    return call.result;
}

}  // namespace

BOOL IsProgramFile(LPCWSTR path) { return IsRunnableProgram(path ? ToLinuxPath(path) : std::string()); }

BOOL MarkAsProgram(LPCWSTR path) {
    std::string p = path ? ToLinuxPath(path) : std::string();
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (chmod(p.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

void SetShellExecuteRecorder(std::function<bool(const ShellExecuteCall&)> recorder) {
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    g_recorder = std::move(recorder);
}

namespace {

int Execute(ShellExecuteCall& call, HANDLE* process) {
    if (call.file.empty()) {
        call.result = SE_ERR_FNF;
        return Finish(call, process, false, "");
    }
    std::string dir = call.directory.empty() ? "" : ToLinuxPath(call.directory);
    std::string opener = xdg::FindInPath("xdg-open");
    // A file URL with a drive letter names a path on that drive, as the system's
    // shell takes it; it goes through the drive table like any other path.
    const std::wstring drivePath = DrivePathOfFileUrl(call.file);
    const std::wstring& named = drivePath.empty() ? call.file : drivePath;
    if (named.compare(0, 3, L"::{") == 0) {
        call.argv = detail::ShellItemCommand(named, opener);
        call.result = call.argv.empty() ? SE_ERR_NOASSOC : 42;
        return Finish(call, process, !call.argv.empty(), dir);
    }
    if (IsUrl(named)) {
        call.argv = {opener.empty() ? "xdg-open" : opener, Utf8(named)};
        call.result = opener.empty() ? SE_ERR_NOASSOC : 42;
        return Finish(call, process, !opener.empty(), dir);
    }
    std::string path = ToLinuxPath(named);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        // A bare program name is looked up as the system would, along PATH.
        std::string found = named.find_first_of(L"\\/:") == std::wstring::npos ? xdg::FindInPath(Utf8(named)) : "";
        if (found.empty()) {
            call.argv = {path.empty() ? Utf8(named) : path};
            call.result = SE_ERR_FNF;
            return Finish(call, process, false, dir);
        }
        path = found;
        stat(path.c_str(), &st);
    }
    if (S_ISREG(st.st_mode) && path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0) {
        // A desktop entry is started as menus start it, as a shortcut is on Windows.
        auto keys = xdg::ReadDesktopEntry(path);
        if (keys["Type"] == "Link" && !keys["URL"].empty()) {
            // A link entry opens what it points at, not its own text.
            call.argv = {opener.empty() ? "xdg-open" : opener, DocumentArgument(keys["URL"])};
            if (!xdg::IsTrustedEntry(path)) {
                call.result = SE_ERR_ACCESSDENIED;
                return Finish(call, process, false, dir);
            }
            call.result = opener.empty() ? SE_ERR_NOASSOC : 42;
            return Finish(call, process, !opener.empty(), dir);
        }
        if (keys["Type"] == "Application" && keys.count("Exec")) {
            call.argv = xdg::EntryArgv(keys, path);
            if (!xdg::IsTrustedEntry(path)) {
                // The desktop refuses a launcher that a download or another user
                // may have put there until the user marks it executable.
                call.result = SE_ERR_ACCESSDENIED;
                return Finish(call, process, false, dir);
            }
            if (!call.argv.empty() && (xdg::TryExecMissing(keys) || access(call.argv[0].c_str(), X_OK) != 0)) {
                call.result = SE_ERR_FNF;
                return Finish(call, process, false, dir);
            }
            if (!call.argv.empty() && keys["Terminal"] == "true") {
                // A program for the terminal runs in one, or it would run unseen.
                std::vector<std::string> shown = xdg::InTerminal(call.argv);
                if (!shown.empty()) call.argv = shown;
            }
            if (!call.argv.empty()) {
                call.result = 42;
                std::string entryDir = keys.count("Path") && !keys["Path"].empty() ? keys["Path"] : dir;
                return Finish(call, process, true, entryDir);
            }
        }
    }
    bool program = S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    const bool programByName = S_ISREG(st.st_mode) && HasProgramExtension(path);
    if (programByName && !program) {
        call.argv = {path};
        call.result = SE_ERR_ACCESSDENIED;
        return Finish(call, process, false, dir);
    }
    if (program) {
        call.argv.push_back(path);
        if (!call.parameters.empty()) {
            // Parameters follow the program's own rules for its command line.
            std::vector<std::wstring> args = SplitCommandLine(L"x " + call.parameters);
            for (size_t i = 1; i < args.size(); ++i) call.argv.push_back(Utf8(args[i]));
        }
        call.result = 42;
        return Finish(call, process, true, dir, programByName ? std::string() : opener);
    }
    call.argv = {opener.empty() ? "xdg-open" : opener, DocumentArgument(path)};
    call.result = opener.empty() ? SE_ERR_NOASSOC : 42;
    return Finish(call, process, !opener.empty(), dir);
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int) {
    ShellExecuteCall call;
    call.operation = operation ? operation : L"";
    call.file = file ? file : L"";
    call.parameters = parameters ? parameters : L"";
    call.directory = directory ? directory : L"";
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(Execute(call, nullptr)));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShellExecuteCall call;
    call.operation = info->lpVerb ? info->lpVerb : L"";
    call.file = info->lpFile ? info->lpFile : L"";
    call.parameters = info->lpParameters ? info->lpParameters : L"";
    call.directory = info->lpDirectory ? info->lpDirectory : L"";
    info->hProcess = nullptr;
    const int result = Execute(call, (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &info->hProcess : nullptr);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(result));
    if (result > 32) return TRUE;
    SetLastError(result == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND
                 : result == SE_ERR_ACCESSDENIED ? ERROR_ACCESS_DENIED
                                                 : ERROR_NO_ASSOCIATION);
    return FALSE;
}

namespace {

bool IsLinkName(const wchar_t* name) {
    const size_t n = wcslen(name);
    if (n < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (LowerAscii(name[n - 4 + i]) != L".lnk"[i]) return false;
    return true;
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* op) {
    if (!op || !op->pFrom) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (op->wFunc != FO_DELETE) return static_cast<int>(ERROR_NOT_SUPPORTED);
    op->fAnyOperationsAborted = FALSE;
    int result = 0;
    for (const wchar_t* p = op->pFrom; *p; p += wcslen(p) + 1) {
        // Only the exact name goes: never a folder whose name differs in case.
        std::string path = ToLinuxPathExact(p);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        bool driveRoot = path.empty() || path == "/";
        for (const DriveInfo& d : GetDriveTable()) {
            std::string root = d.root;
            while (root.size() > 1 && root.back() == '/') root.pop_back();
            if (path == root) driveRoot = true;
        }
        // A whole drive is never deleted.
        if (driveRoot) {
            result = static_cast<int>(ERROR_ACCESS_DENIED);
            continue;
        }
        struct stat st;
        // A link "X.lnk" is kept as the desktop entry "X.desktop" (shell_links.h),
        // found by its exact name as well.
        if (lstat(path.c_str(), &st) != 0 && IsLinkName(p)) path = ShellLinkFile(p);
        if (lstat(path.c_str(), &st) != 0) {
            result = static_cast<int>(ERROR_FILE_NOT_FOUND);
            continue;
        }
        if (RemoveLinuxTree(path) != 0) result = static_cast<int>(ERROR_ACCESS_DENIED);
    }
    return result;
}

namespace {
// The sizes a program's icon is drawn at: the rows of lists, and their small form.
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;
}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT, UINT flags) {
    if (!path || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string p = ToLinuxPath(path);
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (!(flags & SHGFI_ICON)) return 1;
    HICON icon = nullptr;
    auto endsWith = [&](const char* tail) {
        size_t n = std::strlen(tail);
        if (p.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(p[p.size() - n + i])) != tail[i]) return false;
        return true;
    };
    auto fromPng = [](const std::string& file) -> HICON {
        // Only a file of an icon's size is read; a big picture gets the generic icon.
        const std::uint64_t kMaxIconFileBytes = 4 * 1024 * 1024;
        std::string bytes;
        if (ReadRegularLinuxFile(file, kMaxIconFileBytes, bytes) != FileReadStatus::Ok) return nullptr;
        return CreateIconFromPngData(bytes.data(), bytes.size());
    };
    if (S_ISREG(st.st_mode) && endsWith(".png")) icon = fromPng(p);
    // A program has no picture of its own: it shows that of the menu entry that
    // starts it.
    std::string entry;
    if (!icon && S_ISREG(st.st_mode)) {
        if (endsWith(".desktop")) entry = p;
        else if (access(p.c_str(), X_OK) == 0) entry = xdg::EntryOfProgram(p);
    }
    if (!icon && !entry.empty()) {
        auto keys = xdg::ReadDesktopEntry(entry);
        const int size = (flags & SHGFI_SMALLICON) ? kSmallIconSize : kLargeIconSize;
        std::string picture = xdg::FindThemeIcon(keys["Icon"], size);
        if (!picture.empty()) icon = LoadIconFile(picture, size);
    }
    if (!icon) icon = CreateGenericFileIcon(S_ISDIR(st.st_mode));
    info->hIcon = icon;
    info->iIcon = 0;
    return 1;
}

void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) {}

namespace {
std::mutex g_browseMutex;
std::function<std::wstring(const BROWSEINFOW&)> g_browse;
}  // namespace

void SetBrowseForFolderAnswerer(std::function<std::wstring(const BROWSEINFOW&)> answerer) {
    std::lock_guard<std::mutex> lock(g_browseMutex);
    g_browse = std::move(answerer);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
    if (!info) return nullptr;
    std::function<std::wstring(const BROWSEINFOW&)> answerer;
    {
        std::lock_guard<std::mutex> lock(g_browseMutex);
        answerer = g_browse;
    }
    std::wstring chosen = answerer ? answerer(*info) : L"";
    if (chosen.empty()) return nullptr;
    // The item is the chosen path itself, in a block the caller frees.
    auto* item = static_cast<wchar_t*>(std::calloc(chosen.size() + 1, sizeof(wchar_t)));
    if (!item) return nullptr;
    std::memcpy(item, chosen.c_str(), chosen.size() * sizeof(wchar_t));
    if (info->pszDisplayName) {
        size_t slash = chosen.find_last_of(L"\\/");
        std::wstring name = slash == std::wstring::npos ? chosen : chosen.substr(slash + 1);
        name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
        std::memcpy(info->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    }
    return item;
}

BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE item, LPWSTR path) {
    if (!item || !path) return FALSE;
    const wchar_t* s = static_cast<const wchar_t*>(item);
    size_t n = std::min<size_t>(wcslen(s), MAX_PATH - 1);
    std::memcpy(path, s, n * sizeof(wchar_t));
    path[n] = 0;
    return TRUE;
}

BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE item, LPSTR path) {
    if (!item || !path) return FALSE;
    std::string narrow;
    if (!WideToMultiByte(CP_ACP, static_cast<const wchar_t*>(item), narrow) || narrow.size() >= MAX_PATH) {
        path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, narrow.c_str(), narrow.size() + 1);
    return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* item) {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return E_INVALIDARG;
    size_t n = wcslen(path);
    auto* copy = static_cast<wchar_t*>(std::calloc(n + 1, sizeof(wchar_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path, n * sizeof(wchar_t));
    *item = copy;
    return S_OK;
}

void CoTaskMemFree(LPVOID mem) { std::free(mem); }

}  // namespace win
