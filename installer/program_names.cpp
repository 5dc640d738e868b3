/*
 * Builds the product folder and program paths under an install folder, adding a backslash only
 * when a non-empty folder lacks a closing separator.
 */
#include "installer/program_names.h"

std::wstring ProgramFolder(const std::wstring& installFolder) {
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + kProductFolder;
}

std::wstring ProgramPath(const std::wstring& installFolder, const wchar_t* programName) {
    return ProgramFolder(installFolder) + L"\\" + programName;
}
