// Message boxes. There is no one to read them here: a test answers them (and sees
// what was asked); without an answerer the box answers its default button.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/windows.h"

namespace win {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxCall {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Modal for the caller: returns the answer (IDOK, IDYES, ...).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetMessageBoxAnswerer(std::function<int(const MessageBoxCall&)> answerer);

}  // namespace win
