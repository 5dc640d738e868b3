// URL cracking, the address checks and download file names, for addresses that
// server answers and pushed settings carry.
#include <cstdlib>
#include <vector>

#include "net/downloads.h"
#include "net/server_address.h"
#include "platform/http/url_escape.h"
#include "platform/http/winhttp.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring url = kelo_fuzz::Wide(data, size);
    for (uint32_t flags : {0u, winhttp::ICU_ESCAPE}) {
        std::vector<wchar_t> host(256), path(256), extra(256);
        winhttp::URL_COMPONENTS parts;
        parts.lpszHostName = host.data();
        parts.dwHostNameLength = 256;
        parts.lpszUrlPath = path.data();
        parts.dwUrlPathLength = 256;
        parts.lpszExtraInfo = extra.data();
        parts.dwExtraInfoLength = 256;
        winhttp::WinHttpCrackUrl(url.c_str(), static_cast<uint32_t>(url.size()), flags, &parts);
    }
    IsAcceptedServerUrl(url);
    // What follows the host goes out in printable ASCII only.
    const std::wstring escaped = winhttp::EscapeUrlAfterHost(url);
    size_t scheme = url.find(L"://");
    size_t hostEnd = url.find_first_of(L"/?#", scheme == std::wstring::npos ? 0 : scheme + 3);
    if (hostEnd != std::wstring::npos)
        for (size_t i = hostEnd; i < escaped.size(); ++i)
            if (escaped[i] <= 0x20 || escaped[i] >= 0x7F) std::abort();
    // A download name can only name a plain file inside its folder.
    const std::wstring name = GetUrlFileName(url);
    if (!name.empty() && name[0] == L'.') std::abort();
    if (name.find_first_of(L"/\\:") != std::wstring::npos) std::abort();
    return 0;
}
