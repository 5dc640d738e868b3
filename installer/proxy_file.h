#pragma once
// pxy.zq: the invitation (proxy) code for kelo's next start, in the per-user
// folder: "The code is:" and the code, narrow (code page 936), scrambled.
#include <string>

constexpr wchar_t kInvitationPlaceholder[] = L"输入邀请码";

// Whether a typed code may be stored: not empty (after blanks) and not the
// edit's placeholder.
bool IsUsableInvitationCode(const std::wstring& code);
// Writes %APPDATA%\Tarnel\pxy.zq from scratch; false (logged) when it cannot.
bool WriteProxyFile(const wchar_t* code);
