/*
 * Fills a GUID from sixteen bytes of /dev/urandom, then overwrites the six bits that mark version
 * and variant; on a failed read the caller's struct is left unwritten.
 */
#include "platform/win32/guid.h"

#include <cstdio>

namespace win {

HRESULT CoCreateGuid(GUID* guid) {
    if (guid == nullptr) return E_POINTER;
    unsigned char bytes[16];
    std::FILE* source = std::fopen("/dev/urandom", "rb");
    if (source == nullptr) return E_FAIL;
    const size_t got = std::fread(bytes, 1, sizeof bytes, source);
    std::fclose(source);
    if (got != sizeof bytes) return E_FAIL;
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    // The top four bits become 4: random 0xABCD is stored as 0x4BCD.
    guid->Data3 = static_cast<WORD>(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    // The top two bits become binary 10, so 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<unsigned char>((guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}

}  // namespace win
