// Opening a web channel's address in the user's browser.
#include "core/app.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/window_messages.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/shell.h"
#include "query/handover.h"
#include "query/log_text.h"
#include "query/shell_arguments.h"
#include "query/web_channel.h"
#include "query/worker.h"

namespace {

// The desktop's own opener of addresses, found along PATH.
const wchar_t kDesktopOpener[] = L"xdg-open";
// At most this many browsers of the scan are tried after the desktop's opener.
constexpr int kMaxScannedBrowsers = 12;

win::INT_PTR Shell(const std::wstring& file, const std::wstring& parameters) {
    return reinterpret_cast<win::INT_PTR>(
        win::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, win::SW_SHOWNORMAL));
}

// The desktop's opener tells addresses from files by their scheme; a browser
// takes "example.com/x" as an address by itself.
std::wstring AsAddress(const std::wstring& url) {
    const std::size_t colon = url.find(L':');
    const std::size_t slash = url.find_first_of(L"/?#");
    if (colon != std::wstring::npos && (slash == std::wstring::npos || colon < slash)) return url;
    return L"http://" + url;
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
        result = Shell(browser, QuoteShellArgument(url));
        if (result < 32) {
            LogError(FormatLogText(L"ShellExecute return error " + std::to_wstring(result) + L", [borwser] " +
                                   browser + L", [url] " + url)
                         .c_str());
        }
    } else {
        // No browser was chosen: what the desktop opens addresses with, then a
        // browser the scan found; the user is told when nothing could open it.
        result = Shell(kDesktopOpener, QuoteShellArgument(AsAddress(url)));
        for (const std::wstring& other : SplitLines(WorkerText(param, L"others"))) {
            if (result >= 32) break;
            result = Shell(other, QuoteShellArgument(url));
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
