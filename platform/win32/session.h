// The end of the session. SIGTERM and SIGHUP (a logout, a shutdown, a closed
// terminal) and a display connection that is gone end it as the system ends a
// session: every top-level window gets WM_QUERYENDSESSION, then WM_ENDSESSION,
// and then the loops of their threads end (WM_QUIT), so the program leaves
// through its normal exit. SIGINT (Ctrl+C in a terminal) goes to the console
// control handler as CTRL_C_EVENT; without one it ends the session the same way.
#pragma once

#include "platform/win32/types.h"

namespace win {

// Call first in main, before any thread starts: the signals are taken from every
// thread and handled on one of the layer's own.
void InstallSessionEnd();
// Ends the session once (later calls do nothing).
void EndSession();

constexpr DWORD CTRL_C_EVENT = 0;
using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);
// The handler runs on the layer's signal thread; TRUE means it handled the event.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

}  // namespace win
