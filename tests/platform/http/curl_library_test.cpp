// libcurl comes in with the first exchange, not with the program: a start that
// only hands its request to the running kelo never loads it or what it needs.
#include "platform/http/curl_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/http/winhttp.h"

namespace {

bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

TEST(CurlLibrary, IsLoadedOnlyOnceAnExchangeIsOpened) {
    EXPECT_FALSE(Mapped("libcurl"));
    EXPECT_FALSE(Mapped("libssl"));
    winhttp::HINTERNET session =
        winhttp::WinHttpOpen(L"test", winhttp::WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(winhttp::curl::Available());
    EXPECT_TRUE(Mapped("libcurl.so.4"));
    CURLU* u = winhttp::curl::url();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(winhttp::curl::url_set(u, CURLUPART_URL, "https://kelo.example:8443/x", 0), CURLUE_OK);
    char* port = nullptr;
    EXPECT_EQ(winhttp::curl::url_get(u, CURLUPART_PORT, &port, 0), CURLUE_OK);
    EXPECT_STREQ(port, "8443");
    winhttp::curl::free(port);
    winhttp::curl::url_cleanup(u);
    winhttp::WinHttpCloseHandle(session);
}

}  // namespace
