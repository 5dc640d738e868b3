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

}  // namespace

void TakeOverEarlierSpellings(const std::wstring& parent) {
    if (parent.empty()) return;
    const std::wstring folder = ProgramFolder(parent);
    const std::wstring pairs[][2] = {
        {JoinPath(parent, L"tarnel"), folder},
        {folder + L"\\updates", folder + L"\\Updates"},
        {folder + L"\\zestuser.zq", folder + L"\\zestUser.zq"},
    };
    for (const auto& pair : pairs)
        if (!ExactNameExists(pair[1]) && ExactNameExists(pair[0])) win::MoveFileExW(pair[0].c_str(), pair[1].c_str(), 0);
}
