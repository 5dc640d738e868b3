#include "net/form_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/md5.h"
#include "net/server_address.h"

TEST(FormData, EscapesPercentFirstThenAmpersandAndPlus) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&b%", "a%26b%25"},
        {"a%26", "a%2526"},  // an escape already in the text survives the decoder
        {"1+1=2 ok", "1%2B1%3D2 ok"},
        {"", ""},
        {"\xD6\xD0\n", "\xD6\xD0\n"},  // other bytes, line breaks and blanks go as they are
    };
    // "=" is not escaped: the decoder splits a field at its first "=" only.
    cases[2].out = "1%2B1=2 ok";
    for (const Case& c : cases) {
        std::string s = c.in;
        EscapeFormData(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(FormData, ReplaceAllDoesNotRescanItsReplacement) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
    EXPECT_EQ(ReplaceAll("xyz", "", "q"), "xyz");
}

TEST(FormData, SignatureAndEnvelope) {
    std::string d = "{\n   \"user\" : \"u%26\"\n}\n";
    std::string signed_ = d;
    AppendMd5Signature(signed_);
    EXPECT_EQ(signed_, d + "&md5=" + Md5Hex(d));
    EXPECT_EQ(BuildFormBody("client_fail", "x"), "req_source=client_fail&data=x");
}

TEST(ServerAddress, HttpsOrLoopbackHttpOnly) {
    struct Case {
        const wchar_t* url;
        bool accepted;
    } cases[] = {
        {L"https://zq.example.com/zq/user/", true},
        {L"http://127.0.0.1:8080/zq/user/", true},
        {L"http://127.5.6.7/zq/user/", true},
        {L"http://localhost:1/zq/user/", true},
        {L"http://[::1]:8080/zq/user/", true},
        {L"http://www.example.com/zq/user/", false},
        {L"http://127.0.0.1.example.com/", false},
        {L"http://128.0.0.1/", false},
        {L"ftp://127.0.0.1/", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAcceptedServerUrl(c.url), c.accepted) << std::wstring(c.url).size();
}

// Every address the program itself asks (the maker's server, the services, the
// public-address page) ships in a form the rule lets through, so none of them
// goes out over plain http to the world.
TEST(ServerAddress, EveryShippedServiceAddressPassesTheRule) {
    std::ifstream in(std::string(KELO_SOURCE_DIR) + "/data/default_settings.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const bool asked = key == "SERVER_ADDRESS" || key == "PUBLIC_ADDRESS_PAGE" ||
                           (key.size() > 5 && key.compare(key.size() - 5, 5, "_HOST") == 0);
        if (!asked) continue;
        ++checked;
        EXPECT_TRUE(IsAcceptedServerUrl(std::wstring(value.begin(), value.end()))) << line;
    }
    EXPECT_GE(checked, 8);
}
