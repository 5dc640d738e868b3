#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/app.h"
#include "core/factory.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "net/request_thread.h"
#include "core/window_messages.h"
#include "net/account_comm.h"
#include "net/comm.h"
#include "net/report_comm.h"
#include "net/update_comm.h"
#include "platform/http/winhttp.h"
#include "platform/win32/clock.h"
#include "tests/net/net_env.h"
#include "tests/support/temp_dir.h"

using net_test::NetWorld;

TEST(RequestClasses, EveryClassIsRegisteredWithItsKind) {
    NetWorld world;
    for (const wchar_t* name : {L"SettingComm", L"RecordsComm", L"SignUpComm", L"LoginComm", L"LogoutComm",
                                L"UpdateComm", L"FeedbackComm", L"SetupComm", L"StatsComm", L"QuitComm",
                                L"IPRequestComm"}) {
        EXPECT_TRUE(IsClassRegistered(name));
        CommHold comm = CreateBoundComm(name, &world.app(), L"https://h/zq/user/");
        ASSERT_NE(comm, nullptr);
        auto* basic = dynamic_cast<BasicComm*>(comm.get());
        ASSERT_NE(basic, nullptr);
        EXPECT_EQ(basic->app, &world.app());
        EXPECT_EQ(basic->host, L"https://h/zq/user/");
    }
    EXPECT_NE(dynamic_cast<UpdateComm*>(CreateBoundComm(L"UpdateComm", nullptr, L"").get()), nullptr);
    EXPECT_EQ(CreateBoundComm(L"NoSuchComm", nullptr, L""), nullptr);
}

TEST(RequestMachinery, TransportFailuresReachTheWindowsAsTexts) {
    NetWorld world;
    world.peer().Script(R"({"/silent": {"fault": "silence"}, "/closed": {"fault": "close"}})");
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 2000, 2000});  // the silent peer times out soon
    struct Case {
        std::wstring host;
        std::wstring text;
    } cases[] = {
        {L"http://127.0.0.1:" + std::to_wstring(peers::ClosedLoopbackPort()) + L"/ic.asp", L"不能连接服务器"},
        {world.peer().WideOrigin() + L"/closed", L"连接错误"},
        {L"https://" + std::wstring(300, L'h') + L"/ic.asp", L"错误的连接参数"},
        {world.peer().WideOrigin() + L"/silent", L"连接超时"},
    };
    for (const Case& c : cases) {
        size_t before = world.box().Of(UM_SERVER_ERROR).size();
        CommHold comm = CreateBoundComm(L"IPRequestComm", &world.app(), c.host);
        comm->Send(nullptr, 0);
        ASSERT_TRUE(world.PumpUntil([&] { return world.box().Of(UM_SERVER_ERROR).size() > before; }));
        EXPECT_EQ(NarrowToWide(world.box().Of(UM_SERVER_ERROR).back().text), c.text);
    }
    EXPECT_NE(world.LogText().find(WideToNarrow(L"IPRequestComm sending get a local Error because:")),
              std::string::npos);
}

TEST(RequestMachinery, OtherTransportFailuresStillSayWhatWentWrong) {
    EXPECT_EQ(TransportFailureText(0), "");
    EXPECT_EQ(NarrowToWide(TransportFailureText(12029)), L"不能连接服务器");
    // An unknown host (12007) is not one of the four texts, but its number is kept.
    EXPECT_EQ(NarrowToWide(TransportFailureText(12007)), L"网络错误, 错误码12007");
}

TEST(RequestMachinery, ServerRequestsGoOnlyToHttpsOrLoopback) {
    NetWorld world;
    std::wstring user = L"u";
    // Plain http to a host that is not loopback by name, though a connection to it
    // reaches the local peer: a request let through would arrive there.
    world.app().settings->serverBaseUrl = L"http://0.0.0.0:" + std::to_wstring(world.peer().Port()) + L"/zq/user/";
    world.Send(L"LogoutComm", {&user});
    // A setup report waits for its answer: a request let through would have
    // reached the peer when this is back.
    std::wstring machine = L"m", proxy = L"p", comm = L"c";
    world.Send(L"SetupComm", {&machine, &proxy, &comm}, true);
    EXPECT_NE(world.LogText().find("neither https nor local"), std::string::npos);
    EXPECT_EQ(world.peer().RequestCount(), 0);  // nothing went out
    world.PumpUntil([] { return true; });
    EXPECT_TRUE(world.box().All().empty());
}

TEST(RequestMachinery, WaitingSenderReturnsAfterFiveSecondsAtMost) {
    win::ScopedManualClock clock;
    NetWorld world;
    world.peer().Script(R"({"/zq/user/setup": [{"body": "{\"code\": \"OK\"}"}, {"fault": "silence"}]})");
    std::wstring machine = L"m", proxy = L"p", comm = L"c";
    // An answer in time ends the wait without the clock moving, once it is handled.
    ASSERT_TRUE(world.app().GetProgramDb()->IsFirstSetup());
    world.Send(L"SetupComm", {&machine, &proxy, &comm}, true);
    EXPECT_FALSE(world.app().GetProgramDb()->IsFirstSetup());
    // The silent peer times out, though only well after the waiting sender is back.
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 8000, 8000});

    std::atomic<bool> returned{false};
    std::thread advancer([&] {
        ASSERT_TRUE(clock->WaitForWaiters(1));
        clock->Advance(kCommWaitMs - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(returned.load());
        clock->Advance(1);
    });
    world.Send(L"SetupComm", {&machine, &proxy, &comm}, true);
    returned = true;
    advancer.join();
    // The request goes on after the wait and its answer (a time-out here) is still handled.
    EXPECT_EQ(world.peer().RequestCount(), 2);
    const size_t errorsBefore = world.box().Of(UM_SERVER_ERROR).size();
    ASSERT_TRUE(world.PumpUntil([&] { return world.box().Of(UM_SERVER_ERROR).size() > errorsBefore; }, 30000));
}

TEST(RequestMachinery, AnswersAfterQuittingAreDropped) {
    // On the manual clock a waiting sender is back only once its request has ended.
    win::ScopedManualClock clock;
    NetWorld world;
    // The answer stays half sent until the quit is under way.
    world.peer().Script(R"({"/zq/user/setup": [{"body": "{\"code\": \"OK\"}", "fault": "hold", "release": "quit"},
                                               {"body": "{\"code\": \"OK\"}"}]})");
    ASSERT_TRUE(world.app().GetProgramDb()->IsFirstSetup());  // as the start-up asks first
    std::wstring machine = L"m", proxy = L"p", comm = L"c";
    // The quit begins while the peer holds the request.
    std::thread quit([&] {
        EXPECT_TRUE(world.peer().WaitForRequests(1));
        world.app().quitting = true;
        EXPECT_TRUE(kelo_test::WriteFileBytes(world.peer().Folder() + "/quit", ""));
    });
    world.Send(L"SetupComm", {&machine, &proxy, &comm}, true);
    quit.join();
    EXPECT_TRUE(kelo_test::FileExists(world.peer().Folder() + "/quit"));  // back after the answer came
    EXPECT_TRUE(world.app().GetProgramDb()->IsFirstSetup());
    world.app().quitting = false;
    world.Send(L"SetupComm", {&machine, &proxy, &comm});
    ASSERT_TRUE(world.PumpUntil([&] { return !world.app().GetProgramDb()->IsFirstSetup(); }));
    EXPECT_EQ(world.peer().RequestCount(), 2);
}

TEST(RequestMachinery, DefaultHandlerReportsOnlyErrors) {
    NetWorld world;
    world.peer().Script(R"({"/zq/user/stats": [{"body": "{\"code\": \"Error\", \"error\": \"late\"}"},
                                               {"status": 500, "body": "<html>boom</html>"},
                                               {"body": "not json"}, {"fault": "huge", "size": 5000000}]})");
    std::map<std::wstring, int> counters{{L"calc", 1}};
    // Each answer is handled before the next request goes: the errors come in order.
    // The answer that is not JSON shows nothing; its request having arrived is all
    // there is to wait for.
    const std::function<bool()> handled[] = {
        [&] { return world.box().Of(UM_SERVER_ERROR).size() >= 1; },
        [&] { return world.box().Of(UM_SERVER_ERROR).size() >= 2; },
        [&] { return world.peer().RequestCount() >= 3; },
        [&] { return world.box().Of(UM_SERVER_ERROR).size() >= 3; },
    };
    for (const auto& answered : handled) {
        counters[L"calc"] = 1;
        world.Send(L"StatsComm", {&counters});
        ASSERT_TRUE(world.PumpUntil(answered));
    }
    // Once every answer is handled no other error came. They are awaited, not
    // stopped: an exchange cut short would be an error of its own.
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.peer().RequestCount(), 4);
    // An error page and an answer past the transport's bound are failed
    // exchanges, reported as the server's failure.
    ASSERT_EQ(world.box().Of(UM_SERVER_ERROR).size(), 3u);
    EXPECT_EQ(world.box().Of(UM_SERVER_ERROR)[0].text, "late");
    EXPECT_EQ(NarrowToWide(world.box().Of(UM_SERVER_ERROR)[1].text), L"服务器错误");
    EXPECT_EQ(NarrowToWide(world.box().Of(UM_SERVER_ERROR)[2].text), L"服务器错误");
}
