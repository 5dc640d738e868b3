#pragma once
// The worker of one request: reads its task from the thread registry, runs the
// exchange, turns transport failures into their texts and hands the answer to
// the request object, unless the program is quitting.
#include <cstdint>
#include <string>

#include "platform/win32/types.h"

win::DWORD RequestThreadProc(void* record);

// The text (code page 936) an answer handler gets for a transport failure; empty
// for 0 (no failure).
std::string TransportFailureText(uint32_t error);
