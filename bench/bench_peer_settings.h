#pragma once
// The user's settings file of a benchmark's real kelo: the shipped settings with
// every web service at the loopback peer (kelo takes the user's own file before
// the program folder's).
#include <cstdlib>
#include <string>

#include "core/key_value_file.h"
#include "platform/win32/paths.h"
#include "tests/support/test_home.h"

// withGuide false marks the guide as seen, so that no step shows.
inline bool WritePeerSettings(const kelo_test::TestHome& home, const std::wstring& peer, bool withGuide) {
    CKeyValueFile shipped(win::ToWindowsPath(KELO_BINARY_DIR "/bin/default.zq"), true);
    CKeyValueFile user;
    for (const auto& [key, value] : shipped.Entries()) user.Set(key, value);
    for (const wchar_t* key : {L"SUGGEST_TAOBAO_HOST", L"SUGGEST_BAIDU_HOST", L"SUGGEST_ZHIHU_HOST",
                               L"SUGGEST_MUSIC_HOST", L"TRANSLATE_HOST", L"API_STORE_HOST", L"SERVER_ADDRESS"})
        user.Set(key, peer);
    user.Set(L"PUBLIC_ADDRESS_PAGE", peer + L"/ic.asp");
    user.Set(L"WEB_SHORT_CURRENT", L"WS_S_3");  // web suggestions
    user.Set(L"AUTO_START", L"false");
    user.Set(L"AUTO_UPDATE", L"false");
    if (!withGuide) user.Set(L"FIRST_PROMPT", L"255");
    const std::string folder = home.ConfigHome() + "/Tarnel/user";
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) return false;
    return user.Save(win::ToWindowsPath(folder + "/default.zq"));
}
