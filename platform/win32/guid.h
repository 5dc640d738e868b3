// New globally unique ids: 128 random bits from the system's random source, marked
// as a random (version 4) id.
#pragma once

#include "platform/win32/types.h"

namespace win {

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    unsigned char Data4[8];
};

// S_OK, or E_FAIL when the random source cannot be read.
HRESULT CoCreateGuid(GUID* guid);

}  // namespace win
