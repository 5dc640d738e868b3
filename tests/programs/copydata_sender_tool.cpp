// A second process that speaks to the running box as the uninstaller and a second
// start do: it finds the window of class "BoxWnd" and sends it WM_COPYDATA with
// the code given as its first argument (and the second argument as UTF-16 text),
// then prints "sent <answer>" or "no box".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/ipc.h"
#include "platform/win32/messages.h"
#include "platform/win32/text.h"
#include "platform/win32/windows.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    win::HWND box = win::FindWindowW(L"BoxWnd", nullptr);
    if (box == nullptr) {
        std::printf("no box\n");
        return 1;
    }
    std::u16string text;
    if (argc > 2) {
        std::wstring wide;
        win::MultiByteToWide(win::CP_UTF8, argv[2], wide);
        text = win::WideToUtf16(wide);
    }
    win::COPYDATASTRUCT data{};
    data.dwData = std::strtoul(argv[1], nullptr, 10);
    data.cbData = static_cast<win::DWORD>(text.size() * sizeof(char16_t));
    data.lpData = text.empty() ? nullptr : text.data();
    const win::LRESULT answer = win::SendMessageW(box, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
    std::printf("sent %ld\n", static_cast<long>(answer));
    return 0;
}
