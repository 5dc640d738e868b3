/*
 * Checks an invitation code and stores it, behind a fixed prefix, in a text file under the user's
 * application data folder.
 */
#include "installer/proxy_file.h"

#include "core/log.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "core/program_names.h"
#include "installer/unpack.h"
#include "platform/win32/files.h"

bool IsUsableInvitationCode(const std::wstring& code) {
    // Trimming works on a copy; blanks alone and the untouched placeholder both count as no code.
    std::wstring trimmed = code;
    TrimSpaces(trimmed);
    return !trimmed.empty() && trimmed != kInvitationPlaceholder;
}

bool WriteProxyFile(const wchar_t* code) {
    wchar_t appData[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE);
    const std::wstring folder = ProgramFolder(appData);
    EnsureDirectory(folder);
    const std::wstring path = folder + L"\\pxy.zq";
    std::string text = "The code is:";
    // A null code still writes the file, with the prefix alone.
    if (code) text += WideToNarrow(code);
    // The text file layer logs "File open error" when the folder cannot take it.
    if (!ReplaceFileBytes(path, text, true)) {
        LogError((L"Invitation code file not written: " + path).c_str());
        return false;
    }
    return true;
}
