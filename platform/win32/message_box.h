// Message boxes. A box is a window for the user to answer: the window toolkit,
// which every program with windows links, draws it and runs it modal for the
// caller (it installs itself as the presenter). A program without the toolkit
// has no one to show a box to: the box answers its default button.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace win {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Modal for the caller: returns the answer (IDOK, IDYES, ...). A null caption is "错误".
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Shows a box and answers what the user chose.
using MessageBoxPresenter = int (*)(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace win
