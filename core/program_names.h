#pragma once
// The one rule for the names of the installed programs: on this system programs
// carry no ".exe", so kelo.exe is "kelo" and uninstall.exe is "uninstall".
#include <string>

constexpr wchar_t kKeloProgramName[] = L"kelo";
constexpr wchar_t kUninstallProgramName[] = L"uninstall";
// The program kelo hands over to when no box runs yet: it shows the box. kelo
// itself is a small front that only passes a second start to the running box.
constexpr wchar_t kBoxProgramName[] = L"kelo-box";
// The named mutex that one box holds while it runs in a session.
constexpr wchar_t kInstanceMutexName[] = L"RUVudadave";
// The class of the box's window, which a second start looks for.
constexpr wchar_t kBoxWindowClass[] = L"BoxWnd";
// The program's icon beside it, which the links show.
constexpr wchar_t kProgramIconName[] = L"kelo.png";
// The folder below the chosen install folder (and below the application-data folder).
constexpr wchar_t kProductFolder[] = L"Tarnel";

// <install folder>\Tarnel
std::wstring ProgramFolder(const std::wstring& installFolder);

// Earlier versions of kelo spelled the per-user folder and two names in it in
// lower case. Below parent (the application-data folder) each such name that
// stands alone is renamed, once, to the one spelling that kelo, the installer and
// the uninstaller share; a name already present in that spelling is left alone.
// The folder is taken over only when it is plainly kelo's (no link, and holding
// a file only kelo makes there: user\default.zq, data\kelolocal.sqlite or its
// remembered users); any other folder of that name is another program's.
void TakeOverEarlierSpellings(const std::wstring& parent);
// <install folder>\Tarnel\<program name>
std::wstring ProgramPath(const std::wstring& installFolder, const wchar_t* programName);
