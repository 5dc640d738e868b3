// The uninstaller's reports against the loopback peer: the bodies as the server
// gets them, the server address rule, the transport failures and the bounded wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <string>
#include <sys/stat.h>

#include "core/key_value_file.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/system_name.h"
#include "net/machine_id.h"
#include "platform/http/winhttp.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/module.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/test_home.h"
#include "uninstaller/reports.h"

namespace {

using uninstall::ICommunication;

// Undoes the form escaping of the data field.
std::string FormDecode(std::string text) {
    // "%25" has to come last. The text "%252B" stands for a typed "%2B" and becomes just that;
    // with "%25" first, the next pass would turn it on into "+". Other escapes are left as they
    // are and show up as a mismatch.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"%2B", "+"}, {"%26", "&"}, {"%25", "%"}}) {
        // The search goes on behind the inserted character, so a replacement is never looked at
        // again in the same pass.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// The data field of a recorded body, decoded; empty when the envelope is wrong.
std::string DataOf(const std::string& body) {
    const std::string prefix = "req_source=client&data=";
    if (body.compare(0, prefix.size(), prefix) != 0) return std::string();
    return FormDecode(body.substr(prefix.size()));
}

// A stamp "YYYY-mm-dd HH:MM:SS" stands in the text; it becomes "<time>".
std::string WithoutTime(std::string text) {
    const std::string key = "\"time\" : \"";
    const size_t at = text.find(key);
    // The stamp is 19 characters long: 10 for the date, a blank and 8 for the time. Text without
    // room for it comes back unchanged and then fails the comparison with "<time>".
    if (at == std::string::npos || text.size() < at + key.size() + 19) return text;
    const std::string stamp = text.substr(at + key.size(), 19);
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    // A "d" in the shape stands for any digit, and other characters must match exactly. The cast
    // is needed because isdigit isn't defined for negative char values.
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(stamp[i])) : stamp[i] != shape[i]) return text;
    return text.replace(at + key.size(), 19, "<time>");
}

// Keeps the last answer and counts the answers. The count is atomic because an answer can arrive
// after StartRequest has returned, while the test is reading it; last is set before the count goes
// up.
class RecordingComm : public ICommunication {
public:
    void Send(dui::CStdPtrArray*, int) override {}
    void OnResponse(const std::string& answer) override {
        last = answer;
        ++answers;
    }
    std::string BuildData(dui::CStdPtrArray*) override { return std::string(); }
    std::string last;
    std::atomic<int> answers{0};
};

// Points the reports at a loopback peer for each test and puts the settings shared by the whole
// process back afterwards.
class UninstallReports : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Running());
        SetServerAddress(peer.WideOrigin());
    }
    void TearDown() override {
        // Comes first, because a request can outlast the sender's wait; it must be over before the
        // address and the timeouts change and the peer goes.
        EXPECT_TRUE(uninstall::WaitForRequests(30000));
        SetServerAddress(L"");
        win::SetModuleFileNameOverride(L"");
        winhttp::SetDefaultTimeouts(winhttp::Timeouts{});
    }
    peers::MakerPeer peer;
};

// The reason holds the three characters that need escaping, as well as Chinese text and blanks at
// both ends, and has to arrive exactly as typed.
TEST_F(UninstallReports, UninstallBodyCarriesTheReasonAsTypedInSortedStyledMembers) {
    const std::wstring reason = L"  too slow & 100% +1 中文  ";
    dui::CStdPtrArray params;
    // The array holds bare pointers, so reason has to outlive the call to Send.
    params.Add(const_cast<std::wstring*>(&reason));
    uninstall::UninstallComm comm;
    comm.Send(&params, 1);
    // Request must not be asked for a request before it has arrived; the first one has the number
    // 1.
    ASSERT_TRUE(peer.WaitForRequests(1));
    const peers::RecordedRequest request = peer.Request(1);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/zq/user/uninstall");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    // Nothing but the escaped forms of the three characters reaches the wire.
    EXPECT_EQ(request.body.find('+'), std::string::npos);
    // Spelled out in full because the order of the members, the indentation and the final line end
    // all count.
    const std::string expected = "{\n"
                                 "   \"circum\" : \"KUV:0.8.1.1069\",\n"
                                 "   \"commcode\" : \"" + WideToUtf8(ComputeMachineId()) + "\",\n"
                                 "   \"feedback\" : \"" + WideToUtf8(reason) + "\",\n"
                                 "   \"time\" : \"<time>\"\n"
                                 "}\n";
    EXPECT_EQ(WithoutTime(DataOf(request.body)), expected);
}

TEST_F(UninstallReports, FeedbackBodyHasItsSevenMembers) {
    // The two strings go in by position, contact first. The suggestion ends up as "feedback", and
    // an empty contact is still sent as a member.
    const std::wstring contact, suggestion = L"更好的 a&b";
    dui::CStdPtrArray params;
    params.Add(const_cast<std::wstring*>(&contact));
    params.Add(const_cast<std::wstring*>(&suggestion));
    RecordingComm comm;
    uninstall::SendFeedback(&params, &comm);
    // The sender waited for the answer.
    EXPECT_EQ(comm.answers.load(), 1);
    EXPECT_NE(comm.last.find("OK"), std::string::npos) << comm.last;
    ASSERT_TRUE(peer.WaitForRequests(1));
    const peers::RecordedRequest request = peer.Request(1);
    EXPECT_EQ(request.target, "/zq/user/feedback");
    const std::string expected = "{\n"
                                 "   \"circum\" : \"KUV:0.8.1.1069\",\n"
                                 "   \"commcode\" : \"" + WideToUtf8(ComputeMachineId()) + "\",\n"
                                 "   \"contact\" : \"\",\n"
                                 "   \"feedback\" : \"更好的 a&b\",\n"
                                 "   \"system\" : \"" + WideToUtf8(GetOsName()) + "\",\n"
                                 "   \"time\" : \"<time>\",\n"
                                 "   \"user\" : \"\"\n"
                                 "}\n";
    EXPECT_EQ(WithoutTime(DataOf(request.body)), expected);
}

// The rows cause one failure each: a port nobody listens on, a connection closed without an
// answer, a host name of 300 letters, longer than DNS allows, and a server that stays silent.
TEST_F(UninstallReports, TheFourTransportFailuresBecomeLocalErrorAnswers) {
    // The faults sit on paths of their own, so /zq/user/uninstall still answers normally for the
    // last check.
    peer.Script(R"({"/zq/user/silent": {"fault": "silence"}, "/zq/user/closed": {"fault": "close"}})");
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 2000, 2000});
    const struct {
        std::wstring url;
        std::wstring text;
    } cases[] = {
        {L"http://127.0.0.1:" + std::to_wstring(peers::ClosedLoopbackPort()) + L"/zq/user/uninstall", L"不能连接服务器"},
        {peer.WideOrigin() + L"/zq/user/closed", L"连接错误"},
        {L"http://" + std::wstring(300, L'h') + L"/zq/user/uninstall", L"错误的连接参数"},
        {peer.WideOrigin() + L"/zq/user/silent", L"连接超时"},
    };
    for (const auto& c : cases) {
        const std::string answer = uninstall::Exchange(c.url, "req_source=client&data=x");
        EXPECT_EQ(answer, uninstall::MakeErrorResponse(c.text)) << WideToUtf8(c.url);
    }
    // The error text goes through WideToNarrow, unlike the report bodies, which carry UTF-8.
    EXPECT_EQ(uninstall::MakeErrorResponse(L"连接超时"),
              "{\n   \"code\" : \"Error\",\n   \"error\" : \"" + WideToNarrow(L"连接超时") + "\"\n}\n");
    // Any other answer comes as the server sent it.
    const std::string ok = uninstall::Exchange(peer.WideOrigin() + L"/zq/user/uninstall", "req_source=client&data=x");
    EXPECT_NE(ok.find("\"OK\""), std::string::npos) << ok;
    EXPECT_EQ(ok.find("Error"), std::string::npos) << ok;
}

// The bound lies somewhere between 60,000 and 70,000 bytes. A longer answer is dropped whole, not
// cut to fit.
TEST_F(UninstallReports, AnAnswerBeyondItsBoundIsDropped) {
    peer.Script(R"({"/zq/user/big": {"fault": "huge", "size": 70000}, "/zq/user/fits": {"fault": "huge", "size": 60000}})");
    EXPECT_EQ(uninstall::Exchange(peer.WideOrigin() + L"/zq/user/big", "x"), "");
    EXPECT_EQ(uninstall::Exchange(peer.WideOrigin() + L"/zq/user/fits", "x"), std::string(60000, 'x'));
}

TEST_F(UninstallReports, ASilentServerHoldsTheSenderForFiveSecondsOnly) {
    peer.Script(R"({"/zq/user/uninstall": {"fault": "silence"}})");
    // Longer than the sender's five seconds, so the sender gives up first and the transport's
    // timeout comes about half a second later.
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 5500, 5500});
    const std::wstring reason = L"x";
    dui::CStdPtrArray params;
    params.Add(const_cast<std::wstring*>(&reason));
    RecordingComm comm;
    const auto start = std::chrono::steady_clock::now();
    // Returns true although no answer has come: the result says that the request went out, not
    // that it succeeded.
    ASSERT_TRUE(uninstall::StartRequest(&comm, L"uninstall", "req_source=client&data=x", 1));
    const auto waited = std::chrono::steady_clock::now() - start;
    // A little under five seconds, to allow for coarse timers.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    // The request goes on after the sender has given up on it.
    EXPECT_EQ(comm.answers.load(), 0);
    // Has to happen while comm still exists, since the late answer is delivered to it.
    ASSERT_TRUE(uninstall::WaitForRequests(30000));
    EXPECT_EQ(comm.last, uninstall::MakeErrorResponse(L"连接超时"));
}

TEST_F(UninstallReports, TheServerAddressFollowsKelosRule) {
    SetServerAddress(L"");
    kelo_test::TestHome home;
    const std::string folder = home.DriveC() + "/opt/Tarnel";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    // Makes the test process appear to run from this folder, because the settings file is looked
    // for beside the program. The C: path below names the same folder.
    win::SetModuleFileNameOverride(NarrowToWide(folder + "/uninstall"));
    const std::wstring settings = L"C:\\opt\\Tarnel\\default.zq";
    // No setting: the built-in https address.
    EXPECT_EQ(uninstall::ReportBaseUrl(), L"https://www.tarnel.com/zq/user/");
    // Plain http is accepted for the loopback address but not for the other host, where the base
    // comes back empty.
    const struct {
        const wchar_t* address;
        const wchar_t* base;
    } cases[] = {
        {L"https://reports.example.org", L"https://reports.example.org/zq/user/"},
        {L"http://127.0.0.1:8080", L"http://127.0.0.1:8080/zq/user/"},
        {L"http://reports.example.org", L""},  // the reason and the machine id would go in the clear
    };
    for (const auto& c : cases) {
        CKeyValueFile file;
        file.Set(L"SERVER_ADDRESS", c.address);
        // Each row replaces the file, and the address is read again on every call, so the rows
        // don't affect one another.
        ASSERT_TRUE(file.Save(settings));
        EXPECT_EQ(uninstall::ReportBaseUrl(), c.base) << WideToUtf8(c.address);
    }
    // Nothing goes out to a refused address.
    RecordingComm comm;
    // Relies on the order of the rows: the last one left the refused address in the settings file.
    EXPECT_FALSE(uninstall::StartRequest(&comm, L"uninstall", "data", 1));
}

}  // namespace
