#include "core/program_names.h"

#include "core/file_utils.h"
#include "platform/win32/files.h"

std::wstring ProgramFolder(const std::wstring& installFolder) {
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + kProductFolder;
}

std::wstring ProgramPath(const std::wstring& installFolder, const wchar_t* programName) {
    return ProgramFolder(installFolder) + L"\\" + programName;
}

namespace {

bool ExactNameExists(const std::wstring& path) {
    // A rename onto itself succeeds only when the very name is there.
    return win::MoveFileExW(path.c_str(), path.c_str(), 0) != FALSE;
}

// A file or folder of its very name that is no link.
bool IsPlain(const std::wstring& path, bool folder) {
    if (!ExactNameExists(path)) return false;
    const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

// A folder that holds files only kelo makes there; a folder of another program
// whose name differs only in case is not taken over.
bool IsEarlierKeloFolder(const std::wstring& folder) {
    if (!IsPlain(folder, true)) return false;
    for (const wchar_t* own : {L"user\\default.zq", L"data\\kelolocal.sqlite", L"zestuser.zq", L"zestUser.zq"})
        if (IsPlain(JoinPath(folder, own), false)) return true;
    return false;
}

}  // namespace

void TakeOverEarlierSpellings(const std::wstring& parent) {
    if (parent.empty()) return;
    const std::wstring folder = ProgramFolder(parent);
    const std::wstring earlier = JoinPath(parent, L"tarnel");
    if (!ExactNameExists(folder) && IsEarlierKeloFolder(earlier)) win::MoveFileExW(earlier.c_str(), folder.c_str(), 0);
    const std::wstring pairs[][2] = {
        {folder + L"\\updates", folder + L"\\Updates"},
        {folder + L"\\zestuser.zq", folder + L"\\zestUser.zq"},
    };
    for (const auto& pair : pairs)
        if (!ExactNameExists(pair[1]) && ExactNameExists(pair[0])) win::MoveFileExW(pair[0].c_str(), pair[1].c_str(), 0);
}
