// The shell: starting programs and opening documents, deleting files, splitting
// command lines, file icons. Programs are started with an argument vector,
// never through a command interpreter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace win {

using HLOCAL = void*;
HLOCAL LocalFree(HLOCAL mem);

// Splits a command line as the system does: blanks separate arguments, double
// quotes group, 2n backslashes before a quote give n backslashes and a quote
// that groups, 2n+1 give n and a literal quote. The first argument (the program)
// ends at the first blank outside quotes and takes backslashes literally.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
// One argument quoted for SplitCommandLine: it comes back as exactly this one
// argument (blanks, quotes and backslashes included).
std::wstring QuoteShellArgument(const std::wstring& text);
// The same in the Win32 form; the caller frees the result with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

// ShellExecuteW answers: above 32 on success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;
// A program (an executable file) is started with its parameters split as a
// command line. A file named as a Windows program (.exe, .com, .bat, .cmd) is
// only ever started as one: without the right to run it answers
// SE_ERR_ACCESSDENIED and never reaches the opener. A document, folder or URL
// goes to the platform's opener
// (xdg-open); a file URL with a drive letter is that drive's path. The shell
// folders' "::{CLSID}" items open their nearest counterparts: My Computer the
// file system's root in the file manager, My Documents the documents folder of
// xdg-user-dirs, the Control Panel the desktop's settings program, the Device
// Manager a hardware view (kinfocenter, hardinfo2, hardinfo, lshw-gtk) when one
// is installed. Answers 42 when started, SE_ERR_FNF when the file is missing,
// SE_ERR_NOASSOC when nothing can open it.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCmd);

// ShellExecuteW with a process handle: with SEE_MASK_NOCLOSEPROCESS, hProcess is
// the started program's handle (null when the call opened nothing itself, as with
// a recorder); the caller closes it. hInstApp holds ShellExecuteW's answer.
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
struct SHELLEXECUTEINFOW {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    LPCWSTR lpVerb = nullptr;
    LPCWSTR lpFile = nullptr;
    LPCWSTR lpParameters = nullptr;
    LPCWSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    HANDLE hProcess = nullptr;
};
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// Lets a regular file be started as a program (gives its owner the right to run
// it). A Windows file system runs any .exe; here the one who fetched a program
// from where it is trusted says so. FALSE when the file is missing or cannot be
// changed.
BOOL MarkAsProgram(LPCWSTR path);
// TRUE when path is a regular file its user may start as a program and the
// system can start (IsRunnableProgram): a file ShellExecuteW would start.
BOOL IsProgramFile(LPCWSTR path);

// What ShellExecuteW did, for tests.
struct ShellExecuteCall {
    std::wstring operation;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    std::vector<std::string> argv;  // what was (or would have been) started
    int result = 0;
};
// With a recorder, every call is reported; when the recorder answers true the
// process is not started (the call still answers as if it had been).
void SetShellExecuteRecorder(std::function<bool(const ShellExecuteCall&)> recorder);

// SHFileOperationW: only FO_DELETE (recursive, never to a recycle bin).
constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;
constexpr WORD FOF_SILENT = 0x0004;
constexpr WORD FOF_NOCONFIRMATION = 0x0010;
constexpr WORD FOF_ALLOWUNDO = 0x0040;
constexpr WORD FOF_NOCONFIRMMKDIR = 0x0200;
constexpr WORD FOF_NOERRORUI = 0x0400;
struct SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    LPCWSTR pFrom;  // names, each NUL-terminated, the list ending in a second NUL
    LPCWSTR pTo;
    WORD fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
};
// 0 when everything named is gone; a missing name counts as an error (2).
int SHFileOperationW(SHFILEOPSTRUCTW* op);

// File icons.
constexpr UINT SHGFI_ICON = 0x000000100;
constexpr UINT SHGFI_LARGEICON = 0x000000000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};
// With SHGFI_ICON: an icon the caller destroys (the PNG itself for a .png, the
// Icon= of a desktop entry, or the generic file or folder icon). Fails (0, with
// ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND) for a path that does not exist.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags);

// Accepted and ignored: the desktop refreshes by itself.
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

// Folder chooser. Tests answer it (a path in Windows form, or empty for Cancel);
// without an answerer it is cancelled.
struct BROWSEINFOW {
    HWND hwndOwner;
    LPVOID pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    LPVOID lpfn;
    LPARAM lParam;
    int iImage;
};
using PIDLIST_ABSOLUTE = LPVOID;
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE item, LPWSTR path);
// The path in the ANSI code page (936); FALSE when it cannot be written in it.
BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE item, LPSTR path);
// An item for a special folder (known_folders.h), freed with CoTaskMemFree.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* item);
void CoTaskMemFree(LPVOID mem);
void SetBrowseForFolderAnswerer(std::function<std::wstring(const BROWSEINFOW&)> answerer);

}  // namespace win
