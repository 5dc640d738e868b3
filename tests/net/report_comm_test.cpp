/*
 * Sends the report requests through the same factory call the program uses and checks what reaches
 * the loopback peer, mostly byte for byte. Parameters go in as an array of untyped pointers, so
 * their order and types must match what each request class expects. Results come back as box
 * messages or as changes in the application, and are awaited by pumping. Where a time or an
 * interval matters, a manual clock is set up before the world, so that an expected ReportTime()
 * equals the one that was sent.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/app.h"
#include "core/info.h"
#include "core/local_db.h"
#include "core/string_utils.h"
#include "core/system_name.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "net/report_comm.h"
#include "net/report_fields.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "query/channel.h"
#include "query/web_channel.h"
#include "tests/net/net_env.h"

using net_test::NetWorld;

namespace {

// A channel with a fixed class name, which is what a search record gives as its destination for an
// engine that is not a WebCustom.
class BuiltInEngine : public CChannel {
public:
    std::wstring GetClass() const override { return L"Baidu"; }
};

// One member of the indented JSON as the requests write it: Line("calc", "0") gives three blanks,
// then "calc" : 0 and a comma. The value is inserted as it is, so text needs Q around it, and the
// last member must drop the comma.
std::string Line(const std::string& name, const std::string& value, bool last = false) {
    return "   \"" + name + "\" : " + value + (last ? "\n" : ",\n");
}
// Adds quotes without escaping, so it suits only text that needs none.
std::string Q(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TEST(RecordsComm, RecordTypesAndTheirDestinations) {
    // Declared before the world and so destroyed after it: the world's destructor still lets this
    // clock run on while it stops the workers.
    win::ScopedManualClock clock;
    NetWorld world;
    world.app().userName = L"u1";
    user_in input;
    input.text = L"天气";
    BuiltInEngine engine;
    WebCustom own;
    // For such a channel the destination is its address. The percent sign and the ampersand are
    // escaped so that they cannot break the form body: "?q=%1&x=1" is sent as "?q=%251%26x=1",
    // while "?" and "=" stay.
    own.SetUrl(L"http://s.example/?q=%1&x=1");
    // The settings differ by type: a search names its destination, a site or app record has the
    // content only, even when a channel is passed. The unknown type 99 is still sent, with null
    // settings and no type member.
    struct Case {
        int type;
        CChannel* channel;
        std::string settings, typeLine;
    } cases[] = {
        {RECORD_TYPE_SITE, nullptr, "{\n      \"content\" : \"\xE5\xA4\xA9\xE6\xB0\x94\"\n   }", Q("zq_record_site")},
        {RECORD_TYPE_SEARCH, &engine,
         "{\n      \"content\" : \"\xE5\xA4\xA9\xE6\xB0\x94\",\n      \"dest\" : \"Baidu\"\n   }", Q("zq_record_search")},
        {RECORD_TYPE_SEARCH, &own,
         "{\n      \"content\" : \"\xE5\xA4\xA9\xE6\xB0\x94\",\n      \"dest\" : \"http://s.example/?q=%251%26x=1\"\n   }",
         Q("zq_record_search")},
        {RECORD_TYPE_APP, &engine, "{\n      \"content\" : \"\xE5\xA4\xA9\xE6\xB0\x94\"\n   }", Q("zq_record_app")},
        {99, nullptr, "null", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The type travels as a number inside a pointer slot, not as the address of one.
        world.Send(L"RecordsComm", {&input, reinterpret_cast<void*>(static_cast<intptr_t>(c.type)), c.channel});
        ASSERT_TRUE(world.WaitForRequests(n + 1));
        // The wait above is met by any larger number too, so this also proves that one call makes
        // exactly one request. It moves n on for the checks below.
        ASSERT_EQ(world.peer().RequestCount(), ++n);
        // The members stand in alphabetical order, so a new one has to be put in its sorted place
        // here.
        std::string data = "{\n" + Line("circum", Q("KUV:0.8.1.1051")) +
                           Line("commcode", Q(WideToNarrow(world.app().GetCommCode()))) +
                           Line("settings", c.settings) + Line("time", Q(ReportTime())) +
                           (c.typeLine.empty() ? "" : Line("type", c.typeLine)) + Line("user", Q("u1"), true) + "}\n";
        EXPECT_EQ(world.peer().Request(n).body, "req_source=client&data=" + data) << c.type;
        EXPECT_EQ(world.peer().Request(n).target, "/zq/user/record");
    }
}

// The message's wParam is 1 for a feedback that was sent and 0 for one refused as too early.
TEST(FeedbackComm, OncePerTenMinutesOnTheInjectedClock) {
    win::ScopedManualClock clock;
    NetWorld world;
    std::wstring contact = L"a@b.example", text = L"50% & more";
    // Each feedback's result is shown before the next one is asked for.
    world.Send(L"FeedbackComm", {&contact, &text});
    ASSERT_TRUE(world.WaitForMessages(UM_FEEDBACK_RESULT, 1));
    // One millisecond short of the interval, the second feedback is refused. The next step
    // completes the interval counted from the first, so the third passing shows that a refusal
    // does not start the interval anew.
    clock->Advance(FeedbackComm::kIntervalMs - 1);
    world.Send(L"FeedbackComm", {&contact, &text});
    ASSERT_TRUE(world.WaitForMessages(UM_FEEDBACK_RESULT, 2));
    clock->Advance(1);
    world.Send(L"FeedbackComm", {&contact, &text});
    ASSERT_TRUE(world.PumpUntil([&] { return world.box().Of(UM_FEEDBACK_RESULT).size() == 3; }));
    auto results = world.box().Of(UM_FEEDBACK_RESULT);
    EXPECT_EQ(results[0].wParam, 1u);
    EXPECT_EQ(results[1].wParam, 0u);
    EXPECT_EQ(results[2].wParam, 1u);
    // Three feedbacks but two requests: the refused one never went out.
    ASSERT_EQ(world.peer().RequestCount(), 2);
    std::string body = world.peer().Request(1).body;
    // Only the percent sign and the ampersand are escaped here; the blanks go out as they are.
    EXPECT_NE(body.find("\"feedback\" : \"50%25 %26 more\""), std::string::npos);
    EXPECT_NE(body.find("\"system\" : " + Q(WideToUtf8(GetOsName()))), std::string::npos);
    EXPECT_NE(body.find("\"contact\" : \"a@b.example\""), std::string::npos);
}

TEST(SetupAndQuitComm, SentInTheAnsiCodePage) {
    win::ScopedManualClock clock;
    NetWorld world;
    ASSERT_TRUE(world.app().GetProgramDb()->IsFirstSetup());  // as the start-up asks first
    std::wstring machine = L"mid", proxy = L"邀请", comm = L"cc";
    world.Send(L"SetupComm", {&machine, &proxy, &comm});
    // The peer answered "OK": the setup counts as reported.
    ASSERT_TRUE(world.PumpUntil([&] { return !world.app().GetProgramDb()->IsFirstSetup(); }));
    // QuitComm takes the proxy code before the machine code, the reverse of SetupComm. Swapped
    // pointers would compile and send the values under the wrong names.
    world.Send(L"QuitComm", {&proxy, &machine}, true);
    ASSERT_TRUE(world.WaitForRequests(2));
    ASSERT_EQ(world.peer().RequestCount(), 2);
    std::string gbk = "\xD1\xFB\xC7\xEB";  // 邀请 in code page 936
    // The invitation code is expected as code page bytes, unlike the record contents above, which
    // go out as UTF-8.
    std::string setup = "{\n" + Line("circum", Q("KUV:0.8.1.1051")) + Line("commcode", Q("cc")) +
                        Line("machcode", Q("mid")) + Line("system", Q(WideToNarrow(GetOsName()))) +
                        Line("tagcode", Q(gbk)) + Line("time", Q(ReportTime()), true) + "}\n";
    EXPECT_EQ(world.peer().Request(1).body, "req_source=client&data=" + setup);
    // The debug value is the quoted word, not a JSON boolean.
    std::string quit = "{\n" + Line("circum", Q("KUV:0.8.1.1051")) + Line("debug", Q("false")) +
                       Line("machcode", Q("mid")) + Line("tagcode", Q(gbk)) + Line("time", Q(ReportTime()), true) +
                       "}\n";
    EXPECT_EQ(world.peer().Request(2).body, "req_source=client&data=" + quit);
    EXPECT_EQ(world.peer().Request(2).target, "/zq/user/quit");
    // The peer answered "OK": the setup counts as reported.
    EXPECT_FALSE(world.app().GetProgramDb()->IsFirstSetup());
}

TEST(StatsComm, SixCountersThenEmpty) {
    win::ScopedManualClock clock;
    NetWorld world;
    world.app().userName = L"u1";
    // One counter that the report knows and one that it does not. The report always has its six
    // members, with 0 for those missing from the map, and "other" is not sent.
    std::map<std::wstring, int> counters{{L"weather", 1}, {L"other", 4}};
    world.Send(L"StatsComm", {&counters}, true);
    ASSERT_TRUE(world.WaitForRequests(1));
    // The caller's map is emptied by the send, including the entry that was not reported, so
    // counting starts again from nothing.
    EXPECT_TRUE(counters.empty());
    std::string data = "{\n" + Line("calc", "0") + Line("circum", Q("KUV:0.8.1.1051")) + Line("note", "0") +
                       Line("stock", "0") + Line("tagcode", Q(WideToNarrow(world.app().GetProxyCode()))) +
                       Line("time", Q(ReportTime())) + Line("trans_en", "0") + Line("trans_jp", "0") +
                       Line("user", Q("u1")) + Line("weather", "1", true) + "}\n";
    EXPECT_EQ(world.peer().Request(1).body, "req_source=client&data=" + data);
}

// The address runs from the first "[" to the next "]", or to the end of the page if none follows;
// a "]" before it is ignored. Missing or empty brackets leave the stored address alone. The rows
// build on each other: the second and third expect what the first one stored.
TEST(IPRequestComm, AddressBetweenTheFirstBrackets) {
    NetWorld world;
    struct Case {
        const char* page;
        const wchar_t* address;
    } cases[] = {
        {"<p>ip [1.2.3.4] from [x]</p>", L"1.2.3.4"},
        {"no brackets here", L"1.2.3.4"},  // the previous address stays
        {"[] empty", L"1.2.3.4"},
        {"odd ] then [5.6.7.8", L"5.6.7.8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        world.peer().Script(std::string(R"({"/ic.asp": {"body": ")") + c.page + "\"}}");
        CommHold comm = CreateBoundComm(L"IPRequestComm", &world.app(), world.peer().WideOrigin() + L"/ic.asp");
        ++n;
        // The waiting sender is back once the page was read (or after five seconds).
        comm->Send(nullptr, 1);
        ASSERT_TRUE(world.WaitForRequests(n));
        // In the rows that keep the old address this condition is true from the start, so it is
        // the waiting Send above that makes the check meaningful.
        ASSERT_TRUE(world.PumpUntil([&] { return world.app().publicAddress == c.address; })) << c.page;
        EXPECT_EQ(world.app().publicAddress, c.address) << c.page;
    }
    // The request has no data, yet the question mark is there, just as AppendQuery adds it for
    // empty text.
    EXPECT_EQ(world.peer().Request(1).target, "/ic.asp?");
    EXPECT_EQ(world.peer().Request(1).method, "GET");
}

TEST(FeedbackComm, TextOutsideTheCodePageStillArrives) {
    win::ScopedManualClock clock;
    NetWorld world;
    world.app().userName = L"u1";
    // The thumbs-up character does not exist in the code page. It must become a single "?" while
    // the Chinese text around it arrives intact in UTF-8, instead of the whole text being lost.
    std::wstring contact = L"qq 123", text = L"好用\U0001F44D, thanks";
    world.Send(L"FeedbackComm", {&contact, &text});
    ASSERT_TRUE(world.WaitForRequests(1));
    ASSERT_EQ(world.peer().RequestCount(), 1);
    EXPECT_NE(world.peer().Request(1).body.find("\"feedback\" : \"\xE5\xA5\xBD\xE7\x94\xA8?, thanks\""),
              std::string::npos)
        << world.peer().Request(1).body;
}

TEST(RecordsComm, SearchTextOutsideTheCodePageStillArrives) {
    win::ScopedManualClock clock;
    NetWorld world;
    user_in input;
    // The same rule for a search record: only the character that the code page lacks is replaced,
    // and the rest of the content is kept.
    input.text = L"pizza \U0001F355";
    BuiltInEngine engine;
    world.Send(L"RecordsComm", {&input, reinterpret_cast<void*>(static_cast<intptr_t>(RECORD_TYPE_SEARCH)), &engine});
    ASSERT_TRUE(world.WaitForRequests(1));
    ASSERT_EQ(world.peer().RequestCount(), 1);
    EXPECT_NE(world.peer().Request(1).body.find("\"content\" : \"pizza ?\""), std::string::npos)
        << world.peer().Request(1).body;
}

// A third result, wParam 2, reports a feedback that did not get through, whether it was never
// sent, cut off or answered with an error.
TEST(FeedbackComm, AFeedbackThatDidNotArriveSaysSoAndLeavesTheIntervalUnused) {
    const struct {
        const char* what;
        const char* script;  // the peer's answer to the feedback, or null: an address not sent to
        int requests;        // that reached the peer
    } cases[] = {
        {"refused address", nullptr, 0},
        {"connection closed", R"({"/zq/user/feedback": {"fault": "close"}})", 1},
        {"error answer", R"({"/zq/user/feedback": {"body": "{\"code\": \"Error\", \"error\": \"busy\"}"}})", 1},
    };
    win::ScopedManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is shared by the three cases, and each ends with a feedback that was accepted.
        // Without this step the next case would be refused as too early.
        clock->Advance(3 * FeedbackComm::kIntervalMs);  // past any feedback before
        NetWorld world;
        std::wstring contact = L"a@b.example", text = L"hello";
        if (c.script != nullptr) {
            world.peer().Script(c.script);
            world.Send(L"FeedbackComm", {&contact, &text});
        } else {
            // World.Send cannot name an address, so this case calls the sender directly with a
            // plain http address on an outside host. The request is refused before anything is
            // sent, hence 0 requests at the peer.
            dui::CStdPtrArray params;
            params.Add(&contact);
            params.Add(&text);
            SendCommByName(&world.app(), L"FeedbackComm", L"http://feedback.example/zq/user/", &params, false);
        }
        ASSERT_TRUE(world.PumpUntil([&] { return world.box().Of(UM_FEEDBACK_RESULT).size() == 1; }));
        EXPECT_EQ(world.box().Of(UM_FEEDBACK_RESULT)[0].wParam, 2u);
        EXPECT_EQ(world.peer().RequestCount(), c.requests);
        // The next feedback at once is sent and thanked.
        world.peer().Script("{}");
        // The clock has not moved since the failure. Had the failed attempt used up the interval,
        // this one would come back with 0 instead of 1.
        world.Send(L"FeedbackComm", {&contact, &text});
        ASSERT_TRUE(world.PumpUntil([&] { return world.box().Of(UM_FEEDBACK_RESULT).size() == 2; }));
        EXPECT_EQ(world.box().Of(UM_FEEDBACK_RESULT)[1].wParam, 1u);
        EXPECT_EQ(world.peer().RequestCount(), c.requests + 1);
    }
}

// The bytes around the brackets are not valid UTF-8. The address must be found all the same, so a
// page that cannot be decoded as a whole may not be thrown away.
TEST(IPRequestComm, APageInAnotherEncodingStillGivesTheAddress) {
    NetWorld world;
    // GBK text around the address: not UTF-8.
    world.peer().Script(R"({"/ic.asp": {"body_hex": ")" + std::string("c4facab5") +
                        "5b31302e312e322e335d" "c0b4d7d4" R"(", "content_type": "text/html"}})");
    CommHold comm = CreateBoundComm(L"IPRequestComm", &world.app(), world.peer().WideOrigin() + L"/ic.asp");
    // Stops the test here if the class could not be created, as comm is dereferenced below.
    ASSERT_NE(comm, nullptr);
    dui::CStdPtrArray params;
    // An empty array is passed here and a null one in the test above; the request needs no
    // parameters either way.
    comm->Send(&params, 1);
    ASSERT_TRUE(world.PumpUntil([&] { return world.app().publicAddress == L"10.1.2.3"; }));
    EXPECT_EQ(world.app().publicAddress, L"10.1.2.3");
}
