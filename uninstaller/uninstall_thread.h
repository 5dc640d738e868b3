#pragma once
// The removal worker behind the progress window.
#include <memory>
#include <string>

#include "core/app_startup.h"
#include "platform/win32/types.h"
#include "uninstaller/removal.h"

namespace uninstall {

// What the worker needs, copied at the click: the choice window may be gone by
// the time the worker reads it.
struct UninstallThreadParam {
    win::HWND progressWindow = nullptr;
    std::wstring reason;        // as typed
    bool deleteUserData = false;  // "deleteChk"
    // How the removal of the program folder ended, read once the worker is done.
    std::shared_ptr<RemovalOutcome> outcome;
};

// What the end bar says of an outcome; empty when everything went.
std::wstring EndBarText(const RemovalOutcome& outcome);

// Sends code to kelo's box, found afresh: a box found earlier may be gone.
void SendToRunningKelo(std::uintptr_t code);

// Stops kelo, reports, removes the autostart values, the per-user folder when
// asked, the links and then the program folder, moving the progress window
// along and telling it how the removal ended; frees its parameter.
win::DWORD UninstallThreadProc(void* param);

}  // namespace uninstall
