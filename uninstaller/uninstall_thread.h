#pragma once
// The removal worker behind the progress window.
#include <string>

#include "core/app_startup.h"
#include "platform/win32/types.h"

namespace uninstall {

// What the worker needs, copied at the click: the choice window may be gone by
// the time the worker reads it.
struct UninstallThreadParam {
    win::HWND progressWindow = nullptr;
    std::wstring reason;        // as typed
    bool deleteUserData = false;  // "deleteChk"
};

// Sends code to kelo's box, found afresh: a box found earlier may be gone.
void SendToRunningKelo(std::uintptr_t code);

// Stops kelo, reports, removes the autostart values, the per-user folder when
// asked and the links, moving the progress window along; frees its parameter.
win::DWORD UninstallThreadProc(void* param);

}  // namespace uninstall
