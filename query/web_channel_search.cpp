// Opening a web channel's address in the user's browser.
#include <cwctype>

#include "core/app.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/window_utils.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/shell.h"
#include "query/log_text.h"
#include "query/shell_arguments.h"
#include "query/web_channel.h"
#include "query/worker.h"

namespace {

// Browsers that must be running before an address is handed to them, by the
// name of their program on this system.
struct StartFirstBrowser {
    const wchar_t* program;
    const wchar_t* windowClass;
};
const StartFirstBrowser kStartFirst[] = {{L"firefox", L"MozillaWindowClass"}};

constexpr int kBrowserPolls = 11;
constexpr win::DWORD kBrowserPollMs = 500;
constexpr win::DWORD kBrowserSettleMs = 2000;

win::INT_PTR Shell(const std::wstring& file, const wchar_t* parameters) {
    return reinterpret_cast<win::INT_PTR>(
        win::ShellExecuteW(nullptr, L"open", file.c_str(), parameters, nullptr, win::SW_SHOWNORMAL));
}

}  // namespace

void WebChannel::Search(CApp* app, const wchar_t* keyword) {
    const std::wstring browser = app ? app->GetDefaultBrowser() : std::wstring();
    if (browser.empty()) {
        LogError(L"Default browser is not found in register table，returned null");
        return;
    }
    const std::wstring url = BuildSearchUrl(keyword);
    win::HANDLE worker = StartWorker(app, OpenInBrowserThread, {{L"browser", browser}, {L"url", url}});
    if (worker) {
        win::WaitForSingleObject(worker, 20);
        win::CloseHandle(worker);
    }
}

win::DWORD WebChannel::OpenInBrowserThread(void* param) {
    const std::wstring browser = WorkerText(param, L"browser");
    const std::wstring url = WorkerText(param, L"url");
    // The scan records "...\\firefox", the desktop's default browser "/usr/bin/firefox".
    const std::size_t slash = browser.find_last_of(L"\\/");
    const std::wstring program = slash == std::wstring::npos ? browser : browser.substr(slash + 1);

    for (const StartFirstBrowser& b : kStartFirst) {
        // Program names are compared as the file system compares them: without case.
        if (ToLowerCopy(program) != b.program || FindTopWindowByClass(b.windowClass)) continue;
        if (Shell(browser, nullptr) >= 32) {
            for (int poll = 0; poll < kBrowserPolls && !FindTopWindowByClass(b.windowClass); ++poll) {
                win::Sleep(kBrowserPollMs);
            }
        }
        win::Sleep(kBrowserSettleMs);
    }

    win::INT_PTR result = 0;
    // The address travels as the browser's one argument. One that starts with "-"
    // would be taken as a browser option, so it is not handed over at all.
    if (!url.empty() && url[0] == L'-') {
        LogError(FormatLogText(L"Refused to open an address that starts with \"-\": " + url).c_str());
    } else {
        const std::wstring argument = QuoteShellArgument(url);
        result = Shell(browser, argument.c_str());
        if (result < 32) {
            LogError(FormatLogText(L"ShellExecute return error " + std::to_wstring(result) + L", [borwser] " +
                                   browser + L", [url] " + url)
                         .c_str());
        }
    }
    win::Sleep(500);
    EndWorker(param);
    return static_cast<win::DWORD>(result);
}
