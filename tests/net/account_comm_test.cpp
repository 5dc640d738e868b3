#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/app.h"
#include "core/key_value_file.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "tests/support/temp_dir.h"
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
    ASSERT_TRUE(world.WaitForRequests(1));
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
        // a character the code page lacks loses nothing else of the answer
        {"{\"code\": \"OK\", \"status\": 1, \"nick\": \"\xF0\x9F\x98\x80\"}", UM_LOGIN_OK, 0, 0, ""},
        {"{\"code\": \"Error\", \"error\": \"\xE7\xBB\xB4\xE6\x8A\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80\"}", UM_SERVER_ERROR,
         99, 0, "\xCE\xAC\xBB\xA4\xD6\xD0?"},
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

namespace {

void LogIn(NetWorld& world, const std::wstring& user) {
    world.app().userName = user;
    world.app().loggedIn = true;
}

}  // namespace

TEST(SettingComm, UploadIsSignedOverTheDataSentAndComesBackOnDownload) {
    win::ScopedManualClock clock;
    NetWorld world;
    LogIn(world, L"u1");
    std::wstring path = GetUserSettingPath(&world.app(), L"u1");
    CKeyValueFile file;
    file.Set(L"BOX_MAIN_PAGE", L"http://a.example/张?x=1&y=50%+2");
    ASSERT_TRUE(file.Save(path));

    world.Send(L"SettingComm", {nullptr});
    ASSERT_TRUE(world.WaitForRequests(1));
    ASSERT_EQ(world.peer().RequestCount(), 1);
    std::string body = world.peer().Request(1).body;
    ASSERT_EQ(body.compare(0, 23, "req_source=client&data="), 0);
    size_t sig = body.rfind("&md5=");
    ASSERT_NE(sig, std::string::npos);
    std::string data = body.substr(23, sig - 23);
    EXPECT_EQ(body.substr(sig + 5), Md5Hex(data));
    EXPECT_NE(data.find("y=50%25%2B2"), std::string::npos);  // "&" stands in the data as %26
    EXPECT_NE(data.find("\xE5\xBC\xA0"), std::string::npos);  // UTF-8 on the wire
    EXPECT_NE(data.find("\"user\" : \"u1\""), std::string::npos);
    // The peer checked the signature and kept the file. The upload's answer is
    // awaited: a download the peer served first would find nothing kept yet.
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_TRUE(world.box().Of(UM_SERVER_ERROR).empty());

    // A download carries no settings and no signature and brings the kept text back.
    ASSERT_TRUE(win::DeleteFileW(path.c_str()));
    world.Send(L"SettingComm", {reinterpret_cast<void*>(1)}, true);
    ASSERT_TRUE(world.PumpUntil([&] { return !world.box().Of(UM_SETTINGS_RELOADED).empty(); }));
    std::string download = world.peer().Request(2).body;
    EXPECT_EQ(download.compare(0, 28, "req_source=client_fail&data="), 0);
    EXPECT_EQ(download.find("md5="), std::string::npos);
    EXPECT_EQ(download.find("\"settings\""), std::string::npos);
    CKeyValueFile back(path, true);
    EXPECT_EQ(back.Get(L"BOX_MAIN_PAGE"), L"http://a.example/张?x=1&y=50%+2");
    // Neither answer was an error. The answers are awaited, not cut short: a
    // stopped exchange is a failed one.
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_TRUE(world.box().Of(UM_SERVER_ERROR).empty());
}

TEST(SettingComm, AnswersOtherThanTheServersCopyWriteNothing) {
    NetWorld world;
    LogIn(world, L"u2");
    std::wstring path = GetUserSettingPath(&world.app(), L"u2");
    world.peer().Script(R"({"/zq/user/settings": [{"body": "{\"code\": \"Sync_OK\", \"settings\": \"\"}"},
                                                  {"body": "{\"code\": \"Sync_OK\", \"settings\": [1]}"},
                                                  {"body": "{\"code\": \"OK\"}"},
                                                  {"body": "{\"code\": \"UUnavailable\"}"}]})");
    // The two copies without settings say so in the log; the upload's "OK" has
    // nothing to show but its request.
    const std::string empty = "Get setting text empty when parse the response from server";
    const std::function<bool()> handled[] = {
        [&] { return world.WaitForLog(empty, 1); },
        [&] { return world.WaitForLog(empty, 2); },
        [&] { return world.WaitForRequests(3); },
    };
    for (const auto& answered : handled) {
        world.Send(L"SettingComm", {reinterpret_cast<void*>(1)});
        ASSERT_TRUE(answered());
    }
    EXPECT_FALSE(kelo_test::FileExists(win::ToLinuxPath(path)));
    EXPECT_TRUE(world.app().loggedIn);
    // A user the server does not know is logged out.
    world.Send(L"SettingComm", {reinterpret_cast<void*>(1)});
    ASSERT_TRUE(world.PumpUntil([&] { return !world.app().loggedIn; }));
    EXPECT_TRUE(world.app().userName.empty());
}

TEST(SettingComm, AnswersForAUserWhoLeftReachOnlyThatUser) {
    NetWorld world;
    LogIn(world, L"u5");
    world.peer().Script(R"({"/zq/user/settings": [
        {"body": "{\"code\": \"Sync_OK\", \"settings\": \"BOX_MAIN_PAGE=https://u5.example/\"}",
         "fault": "hold", "release": "first"},
        {"body": "{\"code\": \"UUnavailable\"}", "fault": "hold", "release": "second"}]})");
    const std::wstring u5Path = GetUserSettingPath(&world.app(), L"u5");
    world.Send(L"SettingComm", {reinterpret_cast<void*>(1)});
    // Another user is in before the answer comes: the asker's file gets the
    // answer, the store in use is not reloaded from it.
    world.app().userName = L"u6";
    ASSERT_TRUE(kelo_test::WriteFileBytes(world.peer().Folder() + "/first", ""));
    // The answer is handled in one task of this thread: once the file is written,
    // a reload would have been asked for too; one more pump delivers it.
    ASSERT_TRUE(world.PumpUntil(
        [&] { return CKeyValueFile(u5Path, true).Get(L"BOX_MAIN_PAGE") == L"https://u5.example/"; }));
    world.PumpUntil([] { return true; });
    EXPECT_TRUE(world.box().Of(UM_SETTINGS_RELOADED).empty());
    EXPECT_NE(world.app().settings->GetString(L"BOX_MAIN_PAGE"), L"https://u5.example/");
    EXPECT_FALSE(kelo_test::FileExists(win::ToLinuxPath(GetUserSettingPath(&world.app(), L"u6"))));

    // The server no longer knowing the asker does not log out the user now in.
    world.app().userName = L"u5";
    world.Send(L"SettingComm", {reinterpret_cast<void*>(1)});
    world.app().userName = L"u6";
    ASSERT_TRUE(kelo_test::WriteFileBytes(world.peer().Folder() + "/second", ""));
    ASSERT_TRUE(world.WaitForLog("Logout of u5 dropped: that user is not logged in"));
    EXPECT_TRUE(world.app().loggedIn);
    EXPECT_EQ(world.app().userName, L"u6");
}

TEST(SignUpAndLogout, SourcesAndAnswers) {
    win::ScopedManualClock clock;
    NetWorld world;
    std::wstring user = L"new", pwd = L"pw", none;
    world.peer().Script(R"({"/zq/user/signup": [{"body": "{\"code\": \"OK\"}"}, {"body": "{\"code\": \"Unavailable\"}"},
                                                {"body": "{\"code\": \"Odd\"}"}]})");
    world.Send(L"SignUpComm", {&user, &pwd});
    world.Send(L"SignUpComm", {&user, &none});
    // Both answers are shown before the third request goes, so that it gets the third answer.
    ASSERT_TRUE(world.PumpUntil([&] { return world.box().All().size() == 2; }));
    world.Send(L"SignUpComm", {&user, &pwd});
    ASSERT_TRUE(world.PumpUntil([&] { return world.box().All().size() == 3; }));
    std::string first = world.peer().Request(1).body, second = world.peer().Request(2).body;
    // Requests may reach the peer in either order; one checks a name, one signs up.
    EXPECT_NE((first + second).find("req_source=client_validate&data="), std::string::npos);
    EXPECT_NE(world.peer().Request(3).body.find("\"pwd\" : \"pw\""), std::string::npos);
    EXPECT_EQ(world.box().Of(UM_SIGNUP_OK).size(), 1u);
    EXPECT_EQ(world.box().Of(UM_SIGNUP_FAILED).size(), 1u);
    ASSERT_EQ(world.box().Of(UM_SERVER_ERROR).size(), 1u);
    EXPECT_EQ(world.box().Of(UM_SERVER_ERROR)[0].text, "Odd");

    // A logout asked to wait does not: it returns with its request still running.
    world.peer().Script(R"({"/zq/user/logout": {"body": "{\"code\": \"OK\"}", "fault": "hold", "release": "out"}})");
    std::wstring name = L"u1";
    world.Send(L"LogoutComm", {&name}, true);
    // Back while the peer still holds the request.
    EXPECT_TRUE(world.peer().WaitForRequests(4));
    EXPECT_FALSE(kelo_test::FileExists(world.peer().Folder() + "/out"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(world.peer().Folder() + "/out", ""));
    std::string logout = world.peer().Request(4).body;
    EXPECT_EQ(logout, "req_source=client&data={\n   \"circum\" : \"KUV:0.8.1.1051\",\n   \"commcode\" : \"" +
                          Commcode(world.app()) + "\",\n   \"time\" : \"" + ReportTime() +
                          "\",\n   \"user\" : \"u1\"\n}\n");
}

TEST(LoginComm, AByteThatIsNotUtf8LosesOnlyItself) {
    NetWorld world;
    auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    struct Case {
        std::string answer;
        unsigned message;
        unsigned long long wParam;
        std::string text;
    } cases[] = {
        {"{\"code\": \"PUnavailable\", \"nick\": \"\xFF\"}", UM_LOGIN_REFUSED, 2, ""},
        {"{\"code\": \"Error\", \"error\": \"bad\xC3(byte\"}", UM_SERVER_ERROR, 99, "bad?(byte"},
        {"{\"code\": \"Busy\xE4\xB8\"}", UM_SERVER_ERROR, 99, "Busy??"},
    };
    std::wstring user = L"u", digest = L"d";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        world.peer().Script(R"({"/zq/user/login": {"body_hex": ")" + hex(c.answer) + "\"}}");
        size_t before = world.box().All().size();
        world.Send(L"LoginComm", {&user, &digest});
        ASSERT_TRUE(world.PumpUntil([&] { return world.box().All().size() > before; }));
        net_test::Received got = world.box().All().back();
        EXPECT_EQ(got.message, c.message);
        if (c.wParam != 99) {
            EXPECT_EQ(got.wParam, c.wParam);
        }
        EXPECT_EQ(got.text, c.text);
    }
}

TEST(SettingComm, AnEmptySettingsFileIsUploadedAsAnEmptyText) {
    NetWorld world;
    LogIn(world, L"u3");
    std::wstring path = GetUserSettingPath(&world.app(), L"u3");
    {
        CTextFile empty(path.c_str(), L"wb", true);
        ASSERT_TRUE(empty.IsOpen());
    }
    world.Send(L"SettingComm", {nullptr});
    ASSERT_TRUE(world.WaitForRequests(1));
    ASSERT_EQ(world.peer().RequestCount(), 1);
    EXPECT_NE(world.SentData(1).find("\"settings\" : \"\""), std::string::npos) << world.SentData(1);
}

// The server reads code page 936: an account outside it would go out as "" and
// speak for no one in particular, so neither the login nor a settings sync goes out.
TEST(AccountRequests, ANameOutsideTheServersCodePageSendsNothing) {
    NetWorld world;
    for (const std::wstring account : {L"사용자", L"a\U0001F600b"}) {
        SCOPED_TRACE(WideToUtf8(account));
        std::wstring user = account, digest = NarrowToWide(Md5Hex("pw"));
        // Each sender waits: a request let through would reach the peer before it is back.
        world.Send(L"LoginComm", {&user, &digest}, true);
        world.app().userName = account;
        world.Send(L"SettingComm", {nullptr}, true);
        world.Send(L"SettingComm", {reinterpret_cast<void*>(1)}, true);
    }
    EXPECT_EQ(world.peer().RequestCount(), 0);
    const std::string log = world.LogText();
    EXPECT_NE(log.find("Login not sent: the account or the password cannot be written in code page 936"),
              std::string::npos);
    EXPECT_NE(log.find("Settings not synchronised: the user name cannot be written in code page 936"),
              std::string::npos);
}
