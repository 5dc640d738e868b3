#include <gtest/gtest.h>

#include <string>

#include "core/app.h"
#include "core/md5.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/report_fields.h"
#include "tests/net/net_env.h"
#include "platform/win32/clock.h"

using net_test::NetWorld;

namespace {

std::string Commcode(CApp& app) { return WideToNarrow(app.GetCommCode()); }

}  // namespace

TEST(LoginComm, BodyIsTheStyledTextEscapedAndInUtf8) {
    win::ScopedManualClock clock;  // a fixed "time"
    NetWorld world;
    std::wstring user = L"a&b%\x5F20", digest = L"1+1";
    world.Send(L"LoginComm", {&user, &digest});
    ASSERT_TRUE(world.Settle());
    ASSERT_EQ(world.peer().RequestCount(), 1);
    peers::RecordedRequest r = world.peer().Request(1);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/zq/user/login");
    std::string data = "{\n"
                       "   \"circum\" : \"KUV:0.8.1.1051\",\n"
                       "   \"commcode\" : \"" + Commcode(world.app()) + "\",\n"
                       "   \"pwd\" : \"1%2B1\",\n"
                       "   \"time\" : \"" + ReportTime() + "\",\n"
                       "   \"user\" : \"a%26b%25\xE5\xBC\xA0\"\n"
                       "}\n";
    EXPECT_EQ(r.body, "req_source=client&data=" + data);
    // What the server's form decoder gives back is the text as built.
    EXPECT_NE(world.SentData(1).find("\"pwd\" : \"1+1\""), std::string::npos);
}

TEST(LoginComm, EachAnswerPostsItsMessage) {
    NetWorld world;
    struct Case {
        const char* answer;
        unsigned message;
        unsigned long long wParam;
        long long lParam;
        const char* text;
    } cases[] = {
        {R"({"code": "OK", "status": 1})", UM_LOGIN_OK, 0, 0, ""},
        {R"({"code": "OK", "status": 5, "settings": "K=V"})", UM_LOGIN_OK, 99, 1, "K=V"},
        {R"({"code": "UUnavailable"})", UM_LOGIN_REFUSED, 1, 0, ""},
        {R"({"code": "PUnavailable"})", UM_LOGIN_REFUSED, 2, 0, ""},
        {R"({"code": "Unvalidate"})", UM_LOGIN_REFUSED, 3, 0, ""},
        {R"({"code": "Busy"})", UM_SERVER_ERROR, 99, 0, "Busy"},
        {R"({"code": "Error", "error": "no"})", UM_SERVER_ERROR, 99, 0, "no"},
        {R"({"code": "OK", "status": 4, "settings": ""})", UM_SERVER_ERROR, 99, 0, "\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3"},
        {R"({"code": "OK", "status": "5"})", UM_SERVER_ERROR, 99, 0, "\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3"},
        {R"({"code": {"x": 1}})", UM_SERVER_ERROR, 99, 0, ""},
        {"<html>500</html>", UM_SERVER_ERROR, 99, 0, ""},
    };
    std::wstring user = L"u", digest = L"d";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string body = c.answer;
        std::string escaped;
        for (char ch : body) escaped += ch == '"' ? std::string("\\\"") : std::string(1, ch);
        world.peer().Script(std::string(R"({"/zq/user/login": {"body": ")") + escaped + "\"}}");
        size_t before = world.box().All().size();
        world.Send(L"LoginComm", {&user, &digest});
        ASSERT_TRUE(world.PumpUntil([&] { return world.box().All().size() > before; }));
        net_test::Received got = world.box().All().back();
        EXPECT_EQ(got.message, c.message);
        if (c.wParam != 99) EXPECT_EQ(got.wParam, c.wParam);
        else EXPECT_GT(got.wParam, 0u);
        EXPECT_EQ(got.lParam, c.lParam);
        EXPECT_EQ(got.text, c.text);
    }
}
