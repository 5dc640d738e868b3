#pragma once
// The worker of one request: reads its task from the thread registry, runs the
// exchange, turns transport failures into their texts and hands the answer to
// the request object, unless the program is quitting.
#include "platform/win32/types.h"

win::DWORD RequestThreadProc(void* record);
