/*
 * Maps a few fixed folder names to shell item ids and has the system shell open them.
 * OpenShellFolder relies on ShellFolderItem for the match, so a name missing from the table never
 * reaches the shell.
 */
#include "query/shell_folders.h"

#include <cstdint>

#include "core/log.h"
#include "platform/win32/shell.h"
#include "query/log_text.h"

namespace {

struct ShellFolder {
    const wchar_t* name;
    const wchar_t* item;
};

// Several names may share one item; a single blank is a name here too.
const ShellFolder kShellFolders[] = {
    {L"我的电脑", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {L"计算机", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {L" ", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {L"我的文档", L"::{450D8FBA-AD25-11D0-98A8-0800361B1103}"},
    {L"控制面板", L"::{40419485-C444-4567-851A-2DD7BFA1684D}"},
    {L"设备管理器", L"::{74246bfc-4c96-11d0-abef-0020af6b0b7a}"},
};

}  // namespace

const wchar_t* ShellFolderItem(const std::wstring& loweredName) {
    for (const ShellFolder& folder : kShellFolders) {
        // The comparison is exact, so the caller must lower-case the name first.
        if (loweredName == folder.name) return folder.item;
    }
    return nullptr;
}

bool OpenShellFolder(const std::wstring& loweredName) {
    const wchar_t* item = ShellFolderItem(loweredName);
    if (!item) return false;
    const auto result = reinterpret_cast<std::intptr_t>(
        win::ShellExecuteW(nullptr, nullptr, item, nullptr, nullptr, win::SW_SHOWNORMAL));
    // The user sees nothing open; the log says why.
    if (result <= 32)
        LogWarn(FormatLogText(L"Nothing on this system opens the shell folder " + loweredName + L" (code " +
                              std::to_wstring(result) + L")")
                    .c_str());
    // True means the name was recognised, even when the shell could not open the folder.
    return true;
}
