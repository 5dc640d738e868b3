// The identity texts every report carries (machine id, proxy code, comm code) and the
// invitation-code file.
#include "core/app.h"

#include "core/app_links.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/files.h"

namespace {

// The installer writes "The code is:" before the code.
constexpr size_t kProxyFilePrefix = 12;

}  // namespace

std::wstring CApp::GetMachineId() {
    std::lock_guard<std::recursive_mutex> guard(identityLock);
    if (machineId.empty()) {
        AppLinks& links = GetAppLinks();
        if (links.computeMachineId) machineId = links.computeMachineId();
        else LogWarn(L"Machine identity is not available in this build");
    }
    return machineId;
}

void CApp::FillProxyCodeLocked() {
    if (proxyCode.empty() && localDb) localDb->SyncProxyCode(proxyCode);
}

std::wstring CApp::GetProxyCode() {
    std::lock_guard<std::recursive_mutex> guard(identityLock);
    FillProxyCodeLocked();
    return proxyCode;
}

void CApp::SetProxyCode(const std::wstring& code) {
    std::lock_guard<std::recursive_mutex> guard(identityLock);
    FillProxyCodeLocked();
    if (code.empty() || code == proxyCode) return;
    std::wstring stored = code;
    if (localDb) localDb->SyncProxyCode(stored);
    proxyCode = code;
}

std::wstring CApp::GetCommCode() {
    std::lock_guard<std::recursive_mutex> guard(identityLock);
    if (commCode.empty()) {
        FillProxyCodeLocked();
        commCode = NarrowToWide(Md5Hex(WideToNarrow(GetMachineId() + proxyCode)));
    }
    return commCode;
}

std::wstring CApp::ReadProxyFile() {
    const std::wstring path = BuildPath(this, L"%appdata%\\Tarnel\\pxy.zq");
    if (win::_waccess_s(path.c_str(), 0) != 0) return std::wstring();
    std::string text;
    {
        CTextFile in(path.c_str(), L"ab+", true);  // logs "File open error" itself
        if (in.IsOpen()) in.ReadAll(text);
    }
    // Read once: the file goes whether it could be read or not.
    win::DeleteFileW(path.c_str());
    if (text.size() <= kProxyFilePrefix) return std::wstring();
    return NarrowToWide(text.substr(kProxyFilePrefix));
}
