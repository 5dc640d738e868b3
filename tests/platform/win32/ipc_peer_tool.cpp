// A second process for the between-process tests: it holds the named mutex given
// as its first argument, registers Alt+Q as a hot key, makes a top-level window of
// class "BoxWnd" and reports each WM_COPYDATA on stdout. Code 0 ends it; code 333
// is answered with what a WM_COPYDATA to the sender's "IpcBackWnd" window gave.
#include <cstdio>
#include <string>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"

using namespace win;

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) {
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
        std::wstring text(static_cast<const wchar_t*>(cds->lpData ? cds->lpData : L""), cds->cbData / sizeof(wchar_t));
        std::string utf8;
        WideToMultiByte(CP_UTF8, text, utf8);
        std::printf("copydata %lu %u %s\n", static_cast<unsigned long>(cds->dwData), cds->cbData, utf8.c_str());
        std::fflush(stdout);
        if (cds->dwData == 0) PostQuitMessage(0);
        if (cds->dwData == 333) {
            // Sends back to the sender's process while the sender waits for this answer.
            HWND back = FindWindowW(L"IpcBackWnd", nullptr);
            COPYDATASTRUCT reply{5, 0, nullptr};
            return back ? 1000 + SendMessageW(back, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&reply)) : -1;
        }
        return static_cast<LRESULT>(cds->dwData + 1);
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

int main(int argc, char** argv) {
    std::wstring name = L"RUVudadave";
    if (argc > 1) MultiByteToWide(CP_UTF8, argv[1], name);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"BoxWnd";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0x180, L"BoxWnd", L"柯洛", WS_POPUP, 0, 0, 100, 30, nullptr, nullptr, nullptr, nullptr);
    BOOL hotkey = RegisterHotKey(hwnd, 10001, MOD_ALT, 'Q');
    std::printf("ready %d %d\n", existed ? 1 : 0, hotkey ? 1 : 0);
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    std::printf("quit\n");
    std::fflush(stdout);
    DestroyWindow(hwnd);
    CloseHandle(mutex);
    return 0;
}
