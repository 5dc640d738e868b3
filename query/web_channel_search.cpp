// Opening a web channel's address in the user's browser.
#include "core/app.h"
#include "core/default_browser.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/window_messages.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"
#include "platform/win32/shell.h"
#include "query/handover.h"
#include "query/log_text.h"
#include "query/web_channel.h"
#include "query/worker.h"

namespace {

// The desktop's own opener of addresses, found along PATH.
const wchar_t kDesktopOpener[] = L"xdg-open";
// At most this many browsers of the scan are tried after the desktop's opener.
constexpr int kMaxScannedBrowsers = 12;
// The opener either hands the address over and ends, answering whether it could,
// or stays as the browser it started: one still running after this long has opened it.
constexpr win::DWORD kOpenerAnswerMs = 3000;
constexpr win::DWORD kOpenerPollMs = 50;

win::INT_PTR Shell(const std::wstring& file, const std::wstring& parameters) {
    return reinterpret_cast<win::INT_PTR>(
        win::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, win::SW_SHOWNORMAL));
}

bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The text before the first ":" names a scheme when it is written as one (a
// letter, then letters, digits, "+", "-" or ".") and what follows is not a port
// ("localhost:8080/x", "192.168.1.1:8080" are a host and its port).
bool HasScheme(const std::wstring& url) {
    const std::size_t colon = url.find(L':');
    const std::size_t slash = url.find_first_of(L"/?#");
    if (colon == std::wstring::npos || colon == 0 || (slash != std::wstring::npos && slash < colon)) return false;
    if (!IsAsciiAlpha(url[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const wchar_t c = url[i];
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != L'+' && c != L'-' && c != L'.') return false;
    }
    std::size_t end = colon + 1;
    while (end < url.size() && IsAsciiDigit(url[end])) ++end;
    const bool port = end > colon + 1 && (end == url.size() || url.find_first_of(L"/?#", end) == end);
    return !port;
}

// The desktop's opener tells addresses from files by their scheme; a browser
// takes "example.com/x" as an address by itself.
std::wstring AsAddress(const std::wstring& url) { return HasScheme(url) ? url : L"http://" + url; }

// Runs the desktop's opener with the address and waits a little for its answer:
// true when it opened the address (or is still at it as the browser it started).
bool RunDesktopOpener(const std::wstring& address, win::INT_PTR& result) {
    const std::wstring parameters = win::QuoteShellArgument(address);
    win::SHELLEXECUTEINFOW info;
    info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = kDesktopOpener;
    info.lpParameters = parameters.c_str();
    info.nShow = win::SW_SHOWNORMAL;
    const bool started = win::ShellExecuteExW(&info);
    result = reinterpret_cast<win::INT_PTR>(info.hInstApp);
    if (!started || !info.hProcess) return started;
    win::DWORD waited = 0;
    while (waited < kOpenerAnswerMs && !win::ThreadStopRequested() &&
           win::WaitForSingleObject(info.hProcess, kOpenerPollMs) == win::WAIT_TIMEOUT)
        waited += kOpenerPollMs;
    win::DWORD code = win::STILL_ACTIVE;
    win::GetExitCodeProcess(info.hProcess, &code);
    win::CloseHandle(info.hProcess);
    if (code == 0 || code == win::STILL_ACTIVE) return true;
    LogError(FormatLogText(L"xdg-open ended with " + std::to_wstring(code) + L" for the address " + address).c_str());
    result = win::SE_ERR_NOASSOC;
    return false;
}

std::vector<std::wstring> ScannedBrowsers(CApp* app) {
    std::vector<std::wstring> found;
    if (!app || !app->localDb) return found;
    std::wstring defaultPath;
    std::wstring names[kMaxScannedBrowsers], paths[kMaxScannedBrowsers];
    int count = kMaxScannedBrowsers;
    app->localDb->LoadBrowsers(defaultPath, names, paths, count);
    if (!defaultPath.empty()) found.push_back(defaultPath);
    for (int i = 0; i < count; ++i)
        if (!paths[i].empty() && paths[i] != defaultPath) found.push_back(paths[i]);
    return found;
}

std::wstring JoinLines(const std::vector<std::wstring>& lines) {
    std::wstring joined;
    for (const std::wstring& line : lines) joined += line + L"\n";
    return joined;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

void WebChannel::Search(CApp* app, const wchar_t* keyword) {
    const std::wstring browser = app ? app->GetDefaultBrowser() : std::wstring();
    std::vector<std::wstring> others;
    if (browser.empty()) {
        LogError(L"Default browser is not found in register table，returned null");
        others = ScannedBrowsers(app);
    }
    const std::wstring url = BuildSearchUrl(keyword);
    win::HANDLE worker = StartWorker(app, OpenInBrowserThread,
                                     {{L"browser", browser}, {L"url", url}, {L"others", JoinLines(others)}});
    if (worker) {
        win::WaitForSingleObject(worker, 20);
        win::CloseHandle(worker);
    }
}

win::DWORD WebChannel::OpenInBrowserThread(void* param) {
    const std::wstring browser = WorkerText(param, L"browser");
    const std::wstring url = WorkerText(param, L"url");

    win::INT_PTR result = 0;
    // The address travels as the browser's one argument. One that starts with "-"
    // would be taken as a browser option, so it is not handed over at all.
    if (!url.empty() && url[0] == L'-') {
        LogError(FormatLogText(L"Refused to open an address that starts with \"-\": " + url).c_str());
    } else if (!browser.empty()) {
        // Every browser here takes the address whether it runs already or not:
        // one start hands it over, to the running one if there is one.
        const BrowserStart start = StartOfBrowser(browser, url);
        result = Shell(start.program, start.parameters);
        if (result < 32) {
            LogError(FormatLogText(L"ShellExecute return error " + std::to_wstring(result) + L", [borwser] " +
                                   browser + L", [url] " + url)
                         .c_str());
        }
    } else {
        // No browser was chosen: what the desktop opens addresses with, then a
        // browser the scan found; the user is told when nothing could open it.
        RunDesktopOpener(AsAddress(url), result);
        for (const std::wstring& other : SplitLines(WorkerText(param, L"others"))) {
            if (result >= 32) break;
            const BrowserStart start = StartOfBrowser(other, url);
            result = Shell(start.program, start.parameters);
        }
        if (result < 32) {
            LogError(FormatLogText(L"No browser could open the address " + url).c_str());
            // Posted: the box may be waiting for this worker's first moments.
            CApp* app = WorkerApp(param);
            if (const win::HWND box = app ? app->GetMainHwnd() : nullptr)
                win::PostMessageW(box, UM_NO_BROWSER, static_cast<win::WPARAM>(HandOverText(app, url)), 0);
        }
    }
    win::Sleep(500);
    EndWorker(param);
    return static_cast<win::DWORD>(result);
}
