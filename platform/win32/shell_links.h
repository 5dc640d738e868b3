// Shell links, written as freedesktop desktop entries so the desktop and menu
// entries they make are real. A link named "X.lnk" is stored as "X.desktop" next
// to it; it keeps the Windows form of its target for resolving.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace win {

constexpr DWORD SLR_NO_UI = 0x0001;
constexpr DWORD SLGP_SHORTPATH = 0x0001;
constexpr DWORD SLGP_UNCPRIORITY = 0x0002;
constexpr DWORD SLGP_RAWPATH = 0x0004;

class ShellLink {
public:
    HRESULT SetPath(LPCWSTR path);
    HRESULT SetArguments(LPCWSTR args);
    HRESULT SetDescription(LPCWSTR text);
    HRESULT SetWorkingDirectory(LPCWSTR dir);
    HRESULT SetIconLocation(LPCWSTR path, int index);
    HRESULT SetShowCmd(int showCmd);
    // Writes the link (a ".lnk" name becomes ".desktop"); E_FAIL when it cannot.
    HRESULT Save(LPCWSTR linkPath);
    // Reads a link written by Save (or any desktop entry).
    HRESULT Load(LPCWSTR linkPath);
    // S_OK when a link is loaded.
    HRESULT Resolve(HWND hwnd, DWORD flags);
    // The target in Windows form; S_FALSE and an empty text when there is none.
    HRESULT GetPath(LPWSTR buffer, int size, void* findData, DWORD flags);
    const std::wstring& Target() const { return target_; }
    const std::wstring& Arguments() const { return arguments_; }
    const std::wstring& Description() const { return description_; }
    // The entry's "Name" in the user's language (what menus show), and whether
    // menus leave it out (NoDisplay or Hidden set to true).
    const std::wstring& Name() const { return name_; }
    // What else a launcher matches the entry by: its plain "Name", and its
    // "GenericName" and "Keywords" (";"-separated) in the user's language.
    const std::wstring& PlainName() const { return plainName_; }
    const std::wstring& GenericName() const { return genericName_; }
    const std::wstring& Keywords() const { return keywords_; }
    // Whether the desktop starts the entry without asking (in an applications
    // folder, or owned by the user and executable).
    bool Trusted() const { return trusted_; }
    // An entry of the same id in an earlier applications folder hides this one.
    bool Masked() const { return masked_; }
    // The entry's TryExec program is not installed.
    bool ProgramMissing() const { return programMissing_; }
    // The entry's whole command line ("Exec"), empty when it has none.
    const std::wstring& CommandLine() const { return exec_; }
    bool HiddenFromMenus() const { return hidden_; }

private:
    std::wstring target_, arguments_, description_, workingDir_, icon_, name_, exec_;
    std::wstring plainName_, genericName_, keywords_;
    bool hidden_ = false;
    bool trusted_ = false;
    bool programMissing_ = false;
    bool masked_ = false;
    int iconIndex_ = 0;
    int showCmd_ = SW_SHOWNORMAL;
    bool loaded_ = false;
};

// The file a link name is stored in (Linux path), by its exact name: what writes or
// removes a link never lands on another program's file whose name differs in case.
std::string ShellLinkFile(const std::wstring& linkPath);

}  // namespace win
