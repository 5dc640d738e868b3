// Running a query by Enter, a row click or Shift+Enter, driven through the
// application object, with what reaches the box, the browser, the clipboard and
// the server recorded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <thread>

#include "core/local_db.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "query/memo_opener.h"
#include "query/query_handler.h"
#include "query/result_row.h"
#include "query_fixture.h"
#include "query_test_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"

namespace {

struct Rows {
    std::vector<EntryRow> entries;
    std::vector<IResultRow*> pointers;
    explicit Rows(const std::vector<ResultEntry>& list) {
        for (const ResultEntry& e : list) entries.emplace_back(e);
        for (EntryRow& row : entries) pointers.push_back(&row);
    }
};

int RunText(QueryTestEnv& env, const wchar_t* text, int mode = RUN_MODE_RUN, int rowIndex = ROW_INDEX_LIST_HIDDEN,
        const std::vector<ResultEntry>& rows = {}, bool inOrder = true) {
    Rows list(rows);
    int result = env.app().RunQuery(text, list.pointers, mode, rowIndex, inOrder);
    EXPECT_TRUE(env.WaitForWorkers());
    return result;
}

// The addresses handed to the browser, each as its one argument.
std::vector<std::wstring> Opened(QueryTestEnv& env) {
    std::vector<std::wstring> urls;
    for (const ShellCall& call : env.shell().Calls()) {
        if (call.file != QueryTestEnv::kBrowser) continue;
        EXPECT_EQ(call.argv.size(), 2u) << call.parameters;
        if (call.argv.size() == 2) urls.push_back(call.argv[1]);
    }
    return urls;
}

std::wstring BaiduUrl(const std::wstring& word) {
    return L"https://www.baidu.com/s?word=" + word + L"&tn=94730252_mq&lm=-1&ssl_s=1&ssl_c=ssl7_b03e5a26c47&prec=1";
}

struct RunCase {
    const wchar_t* text;
    int mode;
    int rowIndex;
    std::vector<ResultEntry> rows;
    bool inOrder;
    int result;
    std::vector<std::wstring> opened;  // addresses handed to the browser
    int report;                        // kind of the usage report, 0 for none
    std::wstring reportText;
    std::vector<win::UINT> notices;    // messages to the box besides mode icons
};

TEST(QueryRunTest, RunsTableOfInputsModesAndRows) {
    const std::vector<ResultEntry> suggestions = {ResultEntry(L"foo {b}bar{/b}", L"", L"", 0),
                                                  ResultEntry(L"Second {i}Row{/i}", L"", L"", 0),
                                                  ResultEntry(L"third", L"http://third.example/", L"", 0)};
    const RunCase cases[] = {
        // an empty box opens the main page as an address
        {L"", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"http://home.example/"}, RECORD_KIND_SITE,
         L"http://home.example/", {}},
        // a keyword of an enabled channel searches there; a disabled one is folded into the text
        {L"bd foo", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"foo")}, RECORD_KIND_SEARCH, L"foo", {}},
        {L"gg Foo", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"gg+Foo")}, RECORD_KIND_SEARCH,
         L"gg Foo", {}},
        {L"天气 北京", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"%E5%A4%A9%E6%B0%94+%E5%8C%97%E4%BA%AC")},
         RECORD_KIND_SEARCH, L"天气 北京", {}},
        // the typed case goes out as typed, and a typed address keeps its escapes
        {L"Hello World", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"Hello+World")}, RECORD_KIND_SEARCH,
         L"Hello World", {}},
        {L"Example.com/Path?Q=%10", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"Example.com/Path?Q=%10"},
         RECORD_KIND_SITE, L"Example.com/Path?Q=%10", {}},
        // a selected row replaces the text but keeps the typed keyword
        {L"bd fo", RUN_MODE_RUN, 0, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"foo+bar")}, RECORD_KIND_SEARCH,
         L"foo bar", {}},
        {L"bd fo", RUN_MODE_RUN, 1, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"Second+Row")},
         RECORD_KIND_SEARCH, L"Second Row", {}},
        // bottom-up rows count from the end; a row's value wins over its text
        {L"bd fo", RUN_MODE_RUN, 0, suggestions, false, RUN_RESULT_DONE, {BaiduUrl(L"http%3A%2F%2Fthird.example%2F")},
         RECORD_KIND_SEARCH, L"http://third.example/", {}},
        // -1: the list is shown without a selection; -2: no list; the typed text runs
        {L"bd fo", RUN_MODE_RUN, -1, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo",
         {}},
        {L"bd fo", RUN_MODE_RUN, -2, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo",
         {}},
        // an index outside the rows, or no rows at all, is no row
        {L"bd fo", RUN_MODE_RUN, 7, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo",
         {}},
        {L"bd fo", RUN_MODE_RUN, 7, suggestions, false, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo",
         {}},
        {L"bd fo", RUN_MODE_RUN, 0, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo", {}},
        {L"bd fo", RUN_MODE_RUN, -5, suggestions, true, RUN_RESULT_DONE, {BaiduUrl(L"fo")}, RECORD_KIND_SEARCH, L"fo",
         {}},
        // a keyword alone switches the current channel and keeps the box open
        {L"gbk ", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_KEEP_BOX, {}, 0, L"", {}},
        // a keyword that names no available channel is searched as text on the current one
        {L"gg ", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {BaiduUrl(L"gg+")}, RECORD_KIND_SEARCH, L"gg ", {}},
        // "@" and a blank opens or closes the user panel
        {L"@ ", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {}, 0, L"", {UM_TOGGLE_USER_PANEL}},
        // a "website" channel with its own keyword opens the query as an address
        {L"fav www.example.com", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"www.example.com"}, RECORD_KIND_SITE,
         L"www.example.com", {}},
        // channels whose results are only shown run nothing
        {L"tq beijing", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_NOTHING, {}, 0, L"", {}},
        {L"gp 600000", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_NOTHING, {}, 0, L"", {}},
        // charsets and the percent filter of user and plug-in channels
        {L"gbk 中文", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"http://gbk.example/s?q=%D6%D0%CE%C4"},
         RECORD_KIND_SEARCH, L"中文", {}},
        {L"pct a&b", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"http://pct.example/s?q=a%2526b"},
         RECORD_KIND_SEARCH, L"a&b", {}},
        {L"big 中文", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"http://big.example/s?q=&x=1"},
         RECORD_KIND_SEARCH, L"中文", {}},
        {L"pct ＡＢＣ", RUN_MODE_RUN, -2, {}, true, RUN_RESULT_DONE, {L"http://pct.example/s?q=ABC"},
         RECORD_KIND_SEARCH, L"ＡＢＣ", {}},
        // a calculator result is copied, not searched; an unknown mode does nothing
        {L"1+2", RUN_MODE_RUN, -1, {ResultEntry(L"3.0", L"", L"", 0)}, true, RUN_RESULT_DONE, {}, 0, L"", {}},
        {L"bd foo", 9, -2, {}, true, RUN_RESULT_DONE, {}, 0, L"", {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" mode " << c.mode << " row " << c.rowIndex
                                        << (c.inOrder ? "" : " bottom-up"));
        QueryTestEnv env;
        EXPECT_EQ(RunText(env, c.text, c.mode, c.rowIndex, c.rows, c.inOrder), c.result);
        EXPECT_EQ(Opened(env), c.opened);
        std::vector<SentRequest> requests = env.Requests();
        if (c.report == 0) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].className, L"RecordsComm");
            EXPECT_EQ(requests[0].kind, c.report);
            EXPECT_EQ(requests[0].text, c.reportText);
        }
        std::vector<win::UINT> notices;
        for (const RecordedMessage& m : env.box().Messages()) {
            if (m.message != UM_SET_MODE_ICON) notices.push_back(m.message);
        }
        EXPECT_EQ(notices, c.notices);
    }
}

TEST(QueryRunTest, NoEngineNoticeWhenNoChannelApplies) {
    for (const wchar_t* text : {L"bd foo", L"foo", L"unknown foo"}) {
        QueryTestEnv env;
        env.app().currentWebChannelId = L"WS_MISSING";
        env.app().settings->webShortCurrent = L"WS_MISSING";
        env.app().settings->webShortDefault.erase(L"WS_D_1");
        RebuildPromptIndexes(*env.app().settings);
        EXPECT_EQ(RunText(env, text), RUN_RESULT_NOTHING) << text;
        EXPECT_TRUE(Opened(env).empty()) << text;
        EXPECT_EQ(env.box().Messages(UM_NO_DEFAULT_ENGINE).size(), 1u) << text;
        EXPECT_TRUE(env.Requests().empty()) << text;
    }
}

TEST(QueryRunTest, UsageReportNamesTheChannel) {
    QueryTestEnv env;
    RunText(env, L"bd foo");
    RunText(env, L"pct foo");
    RunText(env, L"example.com");
    std::vector<SentRequest> requests = env.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].channelClass, L"Baidu");
    EXPECT_EQ(requests[1].channelClass, L"WebCustom");
    EXPECT_EQ(requests[1].channelUrl, L"http://pct.example/s?q=%1");
    EXPECT_EQ(requests[2].channelClass, L"WebChannel");
    EXPECT_EQ(requests[2].kind, RECORD_KIND_SITE);
}

TEST(QueryRunTest, AskToKeepAddressesThatAreNoSiteShortcut) {
    QueryTestEnv env;
    env.app().settings->file.Set(L"WEB_SITE_ADD_NOTICE", L"true");
    RunText(env, L"http://site.com/");
    // typed in another case, it is still that shortcut
    RunText(env, L"HTTP://Site.COM/");
    EXPECT_TRUE(env.box().Messages(UM_ASK_SAVE_SITE).empty());
    RunText(env, L"http://other.com/");
    std::vector<RecordedMessage> asked = env.box().Messages(UM_ASK_SAVE_SITE);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lParam, 2);
}

// The box's list may hand a row that is already gone: a calculator run reads
// nothing through it and still ends.
TEST(QueryRunTest, CalculatorRunSurvivesAMissingFirstRow) {
    QueryTestEnv env;
    const std::vector<IResultRow*> rows = {nullptr};
    for (int rowIndex : {ROW_INDEX_NONE_SELECTED, 0}) {
        EXPECT_EQ(env.app().RunQuery(L"1+2", rows, RUN_MODE_RUN, rowIndex, true), RUN_RESULT_DONE) << rowIndex;
    }
    EXPECT_TRUE(env.WaitForWorkers());
    EXPECT_TRUE(env.shell().Calls().empty());
    EXPECT_TRUE(env.Requests().empty());
}

// Enter on an expression whose result row is not there (the list hidden, or its
// first row already gone) still copies the answer instead of emptying the clipboard.
TEST(QueryRunTest, CalculatorRunWithoutItsRowCopiesTheAnswer) {
    QueryTestEnv env;
    ASSERT_TRUE(env.app().queryHandler->CopyResult(L"before"));
    EXPECT_EQ(RunText(env, L"1+2*3", RUN_MODE_RUN, ROW_INDEX_LIST_HIDDEN, {ResultEntry(L"7.0", L"", L"", 0)}),
              RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"7.0");
    EXPECT_EQ(RunText(env, L"2*3=", RUN_MODE_RUN, ROW_INDEX_LIST_HIDDEN), RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"6.0");
    const std::vector<IResultRow*> gone = {nullptr};
    EXPECT_EQ(env.app().RunQuery(L"1/4", gone, RUN_MODE_RUN, ROW_INDEX_NONE_SELECTED, true), RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"0.25");
    EXPECT_EQ(env.app().currentInput.text, L"0.25");
}

TEST(QueryRunTest, CopiesResultsToTheClipboard) {
    QueryTestEnv env;
    EXPECT_EQ(RunText(env, L"1+2", RUN_MODE_RUN, -1, {ResultEntry(L"3.0", L"", L"", 0)}), RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"3.0");
    // a translation channel copies the chosen row's shown text
    EXPECT_EQ(RunText(env, L"fy hello", RUN_MODE_RUN, 0, {ResultEntry(L"{b}你好{/b}", L"", L"", 0)}), RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"你好");
    EXPECT_EQ(RunText(env, L"js 4*4", RUN_MODE_RUN, -2), RUN_RESULT_DONE);
    EXPECT_EQ(ReadClipboardText(), L"4*4");
    EXPECT_TRUE(env.app().queryHandler->CopyResult(L"中文 text"));
    EXPECT_EQ(ReadClipboardText(), L"中文 text");
}

// The clipboard is held by another thread: the copy fails cleanly, gives its
// memory block back (the sanitizer build reports a leak otherwise) and leaves
// what the clipboard holds alone.
TEST(QueryRunTest, CopyToABusyClipboardFailsWithoutLeaking) {
    QueryTestEnv env;
    ASSERT_TRUE(env.app().queryHandler->CopyResult(L"before"));
    std::promise<void> opened;
    std::promise<void> release;
    std::thread holder([&] {
        const bool open = win::OpenClipboard(nullptr);
        opened.set_value();
        release.get_future().wait();
        if (open) win::CloseClipboard();
    });
    opened.get_future().wait();
    EXPECT_FALSE(env.app().queryHandler->CopyResult(L"after"));
    release.set_value();
    holder.join();
    EXPECT_EQ(ReadClipboardText(), L"before");
    EXPECT_NE(env.LogText().find("Copy result error: the clipboard cannot be opened"), std::string::npos);
}

TEST(QueryRunTest, ShiftEnterStartsProgramsAndLocalRowsOnly) {
    QueryTestEnv env;
    // a program's keyword starts its program; the name is matched as typed in any case
    EXPECT_EQ(RunText(env, L"NotePad", RUN_MODE_SHIFT_ENTER), RUN_RESULT_DONE);
    // a shell folder by its name
    EXPECT_EQ(RunText(env, L"计算机", RUN_MODE_SHIFT_ENTER), RUN_RESULT_DONE);
    // a remote suggestion is never started: the typed text is
    EXPECT_EQ(RunText(env, L"calc", RUN_MODE_SHIFT_ENTER, 0, {ResultEntry(L"rm -rf", L"rm -rf", L"", 0)}),
              RUN_RESULT_DONE);
    // a file row found on this machine is
    EXPECT_EQ(RunText(env, L"wor", RUN_MODE_SHIFT_ENTER, 0, {ResultEntry(L"word", L"c:\\office\\word.exe", L"", 7)}),
              RUN_RESULT_DONE);
    std::vector<ShellCall> calls = env.shell().Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].file, L"c:\\windows\\notepad.exe");
    EXPECT_EQ(calls[0].verb, L"open");
    EXPECT_EQ(calls[1].file, L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    EXPECT_EQ(calls[1].verb, L"");
    EXPECT_EQ(calls[2].file, L"calc");
    EXPECT_EQ(calls[3].file, L"c:\\office\\word.exe");
    for (const ShellCall& call : calls) EXPECT_EQ(call.parameters, L"");
}

TEST(QueryRunTest, AShellFolderWithNoCounterpartHereIsLogged) {
    QueryTestEnv env;
    kelo_test::TempDir emptyBin;
    kelo_test::ScopedEnv path("PATH", emptyBin.path());
    EXPECT_EQ(RunText(env, L"设备管理器", RUN_MODE_SHIFT_ENTER), RUN_RESULT_DONE);
    EXPECT_NE(env.LogText().find(WideToNarrow(L"Nothing on this system opens the shell folder 设备管理器 (code 31)")),
              std::string::npos);
}

TEST(QueryRunTest, ProgramStarterReportsWhatTheUserRan) {
    QueryTestEnv env;
    RunText(env, L"NotePad", RUN_MODE_SHIFT_ENTER);
    std::vector<SentRequest> requests = env.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, RECORD_KIND_APP);
    EXPECT_EQ(requests[0].text, L"NotePad");
    EXPECT_EQ(requests[0].channelClass, L"AppChannel");

    // a missing program: the notice and no report
    RunText(env, L"nosuchprogram", RUN_MODE_SHIFT_ENTER);
    EXPECT_EQ(env.Requests().size(), 1u);
    std::vector<RecordedMessage> notFound = env.box().Messages(UM_FILE_NOT_FOUND);
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_EQ(notFound[0].text, L"nosuchprogram");
}

// A launcher the desktop does not trust yet (not marked executable, outside the
// menus' folders) is not started: the box is told why, and nothing is reported.
TEST(QueryRunTest, AnUntrustedLauncherIsNotStartedAndTheBoxSaysWhy) {
    QueryTestEnv env;
    kelo_test::MakeDirs(env.DriveC() + "/home/Desktop");
    const std::string launcher = env.DriveC() + "/home/Desktop/tool.desktop";
    kelo_test::WriteFileBytes(launcher, "[Desktop Entry]\nType=Application\nName=Tool\nExec=/bin/true\n");
    AddProgram(*env.app().settings, L"APP_U_9", L"tool", L"c:\\home\\Desktop\\tool.desktop");
    RebuildPromptIndexes(*env.app().settings);
    EXPECT_EQ(RunText(env, L"tool", RUN_MODE_SHIFT_ENTER), RUN_RESULT_DONE);
    std::vector<RecordedMessage> untrusted = env.box().Messages(UM_LAUNCHER_UNTRUSTED);
    ASSERT_EQ(untrusted.size(), 1u);
    EXPECT_EQ(untrusted[0].text, L"c:\\home\\Desktop\\tool.desktop");
    EXPECT_TRUE(env.box().Messages(UM_FILE_NOT_FOUND).empty());
    EXPECT_TRUE(env.Requests().empty());
    EXPECT_NE(env.LogText().find("Launcher not started, it is not trusted: ~/Desktop/tool.desktop"), std::string::npos)
        << env.LogText();
    // Typed as a path, the same launcher gets the same notice.
    EXPECT_EQ(RunText(env, L"c:\\home\\Desktop\\tool.desktop"), RUN_RESULT_DONE);
    untrusted = env.box().Messages(UM_LAUNCHER_UNTRUSTED);
    ASSERT_EQ(untrusted.size(), 2u);
    EXPECT_EQ(untrusted[1].text, L"c:\\home\\Desktop\\tool.desktop");
}

// The box goes on writing the current input while the program starts: the usage
// report still names what the user ran.
TEST(QueryRunTest, ProgramStarterKeepsItsOwnCopyOfTheInput) {
    QueryTestEnv env;
    std::promise<void> changed;
    std::shared_future<void> changedFuture = changed.get_future().share();
    win::SetShellExecuteRecorder([changedFuture](const win::ShellExecuteCall&) {
        changedFuture.wait();
        return true;
    });
    const std::vector<IResultRow*> noRows;
    EXPECT_EQ(env.app().RunQuery(L"NotePad", noRows, RUN_MODE_SHIFT_ENTER, ROW_INDEX_LIST_HIDDEN, true),
              RUN_RESULT_DONE);
    env.app().currentInput.text = L"typed meanwhile";
    changed.set_value();
    EXPECT_TRUE(env.WaitForWorkers());
    std::vector<SentRequest> requests = env.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, RECORD_KIND_APP);
    EXPECT_EQ(requests[0].text, L"NotePad");
}

// A document that no program opens: only the log line with its path and the
// shell's code, no notice and no usage report.
TEST(QueryRunTest, DocumentWithoutAnOpenerIsOnlyLogged) {
    QueryTestEnv env;
    kelo_test::TempDir emptyPath;  // a PATH without an opener
    kelo_test::ScopedEnv path("PATH", emptyPath.path());
    kelo_test::MakeDirs(env.DriveC() + "/docs");
    kelo_test::WriteFileBytes(env.DriveC() + "/docs/notes.txt", "text");
    AddProgram(*env.app().settings, L"APP_U_9", L"notes", L"c:\\docs\\notes.txt");
    RebuildPromptIndexes(*env.app().settings);
    EXPECT_EQ(RunText(env, L"notes", RUN_MODE_SHIFT_ENTER), RUN_RESULT_DONE);
    std::vector<ShellCall> calls = env.shell().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, win::SE_ERR_NOASSOC);
    // The path as the user knows it, not in the program's own form.
    EXPECT_NE(env.LogText().find("Error when open software at " + env.DriveC() + "/docs/notes.txt with code 31"),
              std::string::npos)
        << env.LogText();
    EXPECT_TRUE(env.box().Messages(UM_FILE_NOT_FOUND).empty());
    EXPECT_TRUE(env.Requests().empty());
}

TEST(QueryRunTest, LocalPathsOpenAsTheyWereTyped) {
    QueryTestEnv env;
    EXPECT_EQ(RunText(env, L"C:\\Program Files\\App.exe"), RUN_RESULT_DONE);
    std::vector<ShellCall> calls = env.shell().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, L"C:\\Program Files\\App.exe");
    EXPECT_TRUE(env.Requests().empty());
}

// A path typed as a file URL opens the file that the drive letter names.
TEST(QueryRunTest, TypedFileUrlOpensThroughTheDriveTable) {
    QueryTestEnv env;
    ASSERT_EQ(mkdir((env.DriveC() + "/docs").c_str(), 0755), 0);
    ASSERT_TRUE(kelo_test::WriteFileBytes(env.DriveC() + "/docs/notes.txt", "notes"));
    EXPECT_EQ(RunText(env, L"file:///C:/Docs/Notes.txt"), RUN_RESULT_DONE);
    std::vector<ShellCall> calls = env.shell().Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(calls[0].argv.empty());
    EXPECT_EQ(calls[0].argv.back(), win::PathFromUtf8(env.DriveC() + "/docs/notes.txt"));
}

// A typed path opens through the shell: a selected row from a web service must
// not put its own text there; a row found on this machine may.
TEST(QueryRunTest, TypedPathOpensLocalRowsOnly) {
    QueryTestEnv env;
    EXPECT_EQ(RunText(env, L"c:\\Docs", RUN_MODE_RUN, 0, {ResultEntry(L"c:\\windows\\system32\\cmd.exe", L"", L"", 0)}),
              RUN_RESULT_DONE);
    EXPECT_EQ(RunText(env, L"c:\\Docs", RUN_MODE_RUN, 0, {ResultEntry(L"notes", L"c:\\docs\\notes.txt", L"", 7)}),
              RUN_RESULT_DONE);
    std::vector<ShellCall> calls = env.shell().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, L"c:\\Docs");
    EXPECT_EQ(calls[1].file, L"c:\\docs\\notes.txt");
}

TEST(QueryRunTest, DownloadAddressIsStoredForTheProgram) {
    QueryTestEnv env;
    env.app().currentInput.keyword = L"APP_U_1";
    EXPECT_EQ(RunText(env, L"http://dl.example/setup.exe", RUN_MODE_STORE_DOWNLOAD), RUN_RESULT_DONE);
    const std::wstring* url = env.app().settings->GetDownloadUrl(L"APP_U_1");
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(*url, L"http://dl.example/setup.exe");
    // open as a program, with no address and no keyword: the box asks for one
    env.app().currentInput.keyword.clear();
    EXPECT_EQ(RunText(env, L"APP_U_2", RUN_MODE_OPEN_PROGRAM), RUN_RESULT_DONE);
    std::vector<RecordedMessage> missing = env.box().Messages(UM_DOWNLOAD_URL_MISSING);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].text, L"APP_U_2");
}

// A browser takes the address whether it runs already or not: one start per
// query hands it over, whether the browser's windows are there or not.
TEST(QueryRunTest, FirefoxGetsTheAddressInItsOneStart) {
    QueryTestEnv env;
    // Firefox as the browser scan records it and as the desktop names its default.
    kelo_test::MakeDirs(env.DriveC() + "/usr/lib/firefox");
    kelo_test::WriteFileBytes(env.DriveC() + "/usr/lib/firefox/firefox", "#!/bin/sh\n");
    chmod((env.DriveC() + "/usr/lib/firefox/firefox").c_str(), 0755);
    size_t expected = 0;
    for (const wchar_t* firefox : {L"c:\\usr\\lib\\firefox\\firefox", L"c:/usr/lib/firefox/Firefox"}) {
        env.app().defaultBrowser = firefox;
        for (const wchar_t* word : {L"foo", L"bar"}) {
            RunText(env, (std::wstring(L"bd ") + word).c_str());
            std::vector<ShellCall> calls = env.shell().Calls();
            ASSERT_EQ(calls.size(), expected + 1) << firefox;
            EXPECT_EQ(calls[expected].file, firefox);
            ASSERT_EQ(calls[expected].argv.size(), 2u);
            EXPECT_EQ(calls[expected].argv[1], BaiduUrl(word));
            ++expected;
        }
    }
}

// A favourites channel as the current one opens the typed text as an address,
// without a blank in front of it; another keyword goes in front with one blank.
TEST(QueryRunTest, WebsiteChannelOpensTheTextWithoutALeadingBlank) {
    QueryTestEnv env;
    env.app().currentWebChannelId = L"WS_D_3";
    EXPECT_EQ(RunText(env, L"Docs.Example"), RUN_RESULT_DONE);
    EXPECT_EQ(RunText(env, L"gg Docs"), RUN_RESULT_DONE);
    EXPECT_EQ(Opened(env), (std::vector<std::wstring>{L"Docs.Example", L"gg Docs"}));
}

TEST(QueryRunTest, KeywordAloneMakesItsChannelTheCurrentOne) {
    QueryTestEnv env;
    EXPECT_EQ(RunText(env, L"pct "), RUN_RESULT_KEEP_BOX);
    EXPECT_EQ(env.app().currentWebChannelId, L"WS_U_1");
    EXPECT_EQ(RunText(env, L"hello"), RUN_RESULT_DONE);
    EXPECT_EQ(Opened(env), std::vector<std::wstring>{L"http://pct.example/s?q=hello"});
}

TEST(QueryRunTest, NoteChannelOpensAMemoAndKeepsTheBox) {
    QueryTestEnv env;
    std::vector<std::wstring> memos;
    SetMemoOpener([&](CApp*, const std::wstring& text) { memos.push_back(text); });
    EXPECT_EQ(RunText(env, L"bj Buy Milk"), RUN_RESULT_KEEP_BOX);
    SetMemoOpener(nullptr);
    EXPECT_EQ(memos, std::vector<std::wstring>{L"Buy Milk"});
    EXPECT_EQ(env.app().featureCounters[L"note"], 1);
    // without memo windows nothing opens, and the box still stays
    EXPECT_EQ(RunText(env, L"bj later"), RUN_RESULT_KEEP_BOX);
    EXPECT_EQ(memos.size(), 1u);
}

TEST(QueryRunTest, BrowserThatCannotStartIsLogged) {
    QueryTestEnv env;
    env.app().defaultBrowser = L"c:\\nowhere\\browser.exe";
    EXPECT_EQ(RunText(env, L"bd foo"), RUN_RESULT_DONE);
    ASSERT_EQ(env.shell().Calls().size(), 1u);
    EXPECT_EQ(env.shell().Calls()[0].result, 2);
    EXPECT_NE(env.LogText().find(WideToNarrow(L"ShellExecute return error 2, [borwser] c:\\nowhere\\browser.exe, [url] " +
                                              BaiduUrl(L"foo"))),
              std::string::npos);
}

// Without a default browser the address goes to what the desktop opens addresses
// with, then to a browser the scan found; when nothing opens it the box says so.
TEST(QueryRunTest, WithoutADefaultBrowserTheDesktopOrAScannedBrowserOpensTheAddress) {
    struct Case {
        bool desktopOpener;  // xdg-open along PATH
        bool scanned;        // the scan found a browser
        const wchar_t* text;
        const wchar_t* opener;  // the program that gets the address, null: none
        std::wstring address;
    };
    const Case cases[] = {
        {true, true, L"bd foo", L"xdg-open", BaiduUrl(L"foo")},
        {true, false, L"example.com/a?b=1", L"xdg-open", L"http://example.com/a?b=1"},
        {true, false, L"https://example.com/a", L"xdg-open", L"https://example.com/a"},
        // A host and its port are no scheme.
        {true, false, L"127.0.0.1:47941/x", L"xdg-open", L"http://127.0.0.1:47941/x"},
        {true, false, L"192.168.1.1:8080", L"xdg-open", L"http://192.168.1.1:8080"},
        {true, false, L"localhost:8080/x?a=1", L"xdg-open", L"http://localhost:8080/x?a=1"},
        {false, true, L"bd foo", L"browser.exe", BaiduUrl(L"foo")},
        {false, true, L"example.com/a", L"browser.exe", L"example.com/a"},
        {false, false, L"bd foo", nullptr, BaiduUrl(L"foo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text) + (c.desktopOpener ? " with xdg-open" : "") + (c.scanned ? " scanned" : ""));
        QueryTestEnv env;
        env.app().defaultBrowser.clear();
        const std::string bin = env.DriveC() + "/opener-bin";
        kelo_test::MakeDirs(bin);
        if (c.desktopOpener) {
            kelo_test::WriteFileBytes(bin + "/xdg-open", "#!/bin/sh\n");
            chmod((bin + "/xdg-open").c_str(), 0755);
        }
        kelo_test::ScopedEnv path("PATH", bin);
        if (c.scanned) {
            const std::wstring paths[] = {QueryTestEnv::kBrowser};
            const std::wstring names[] = {L"浏览器"};
            ASSERT_TRUE(env.app().localDb->SaveBrowsers(L"", paths, names, 1));
        }
        EXPECT_EQ(RunText(env, c.text), RUN_RESULT_DONE);
        std::vector<ShellCall> opened;
        for (const ShellCall& call : env.shell().Calls())
            if (call.result >= 32) opened.push_back(call);
        // The notice is posted to the box.
        win::MSG msg;
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
        std::vector<RecordedMessage> told = env.box().Messages(UM_NO_BROWSER);
        if (c.opener) {
            ASSERT_EQ(opened.size(), 1u);
            ASSERT_EQ(opened[0].argv.size(), 2u);
            EXPECT_NE(opened[0].argv[0].find(c.opener), std::wstring::npos) << opened[0].argv[0];
            EXPECT_EQ(opened[0].argv[1], c.address);
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, c.address);
        }
    }
}

// The desktop's opener answers whether it could open the address: one that
// fails hands it on to a browser the scan found, or to the notice; one that
// opened it (or stays on as the browser) is the last. Real programs, which
// record what they were given.
TEST(QueryRunTest, AFailingDesktopOpenerHandsTheAddressOnToAScannedBrowserOrTheNotice) {
    struct Case {
        const char* opener;  // the stand-in opener's script after it records its argument
        bool scanned;
        bool openerOpens, browserOpens;
    };
    const Case cases[] = {
        {"exit 3", true, false, true},   // no handler for the address
        {"exit 3", false, false, false},
        {"exit 0", true, true, false},   // handed over and ended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + (c.scanned ? ", scanned" : ""));
        QueryTestEnv env;
        win::SetShellExecuteRecorder(nullptr);  // the programs run
        env.app().defaultBrowser.clear();
        const std::string bin = env.DriveC() + "/opener-bin";
        const std::string openerGot = env.DriveC() + "/opener-got", browserGot = env.DriveC() + "/browser-got";
        kelo_test::MakeDirs(bin);
        kelo_test::MakeDirs(env.DriveC() + "/browsers");
        kelo_test::WriteFileBytes(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + openerGot + "'\n" + c.opener + "\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        const std::string browser = env.DriveC() + "/browsers/browser.exe";
        kelo_test::WriteFileBytes(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + browserGot + ".tmp'\nmv '" +
                                               browserGot + ".tmp' '" + browserGot + "'\n");
        chmod(browser.c_str(), 0755);
        kelo_test::ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
        if (c.scanned) {
            const std::wstring paths[] = {QueryTestEnv::kBrowser};
            const std::wstring names[] = {L"浏览器"};
            ASSERT_TRUE(env.app().localDb->SaveBrowsers(L"", paths, names, 1));
        }
        EXPECT_EQ(RunText(env, L"127.0.0.1:47941/x"), RUN_RESULT_DONE);
        ASSERT_TRUE(kelo_test::WaitFor([&] { return kelo_test::FileExists(openerGot); }));
        const bool fallsThrough = !c.openerOpens;
        std::vector<RecordedMessage> told;
        const bool settled = kelo_test::WaitFor([&] {
            win::MSG msg;
            while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
            told = env.box().Messages(UM_NO_BROWSER);
            return kelo_test::FileExists(browserGot) || !told.empty() || !fallsThrough;
        });
        EXPECT_TRUE(settled);
        EXPECT_EQ(kelo_test::ReadFileBytes(openerGot), "http://127.0.0.1:47941/x\n");
        if (c.browserOpens) {
            EXPECT_EQ(kelo_test::ReadFileBytes(browserGot), "127.0.0.1:47941/x\n");
            EXPECT_TRUE(told.empty());
        } else if (fallsThrough) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, L"127.0.0.1:47941/x");
        } else {
            // The opener's answer is in: nothing more follows it.
            env.WaitForWorkers();
            EXPECT_FALSE(kelo_test::FileExists(browserGot));
            EXPECT_TRUE(env.box().Messages(UM_NO_BROWSER).empty());
        }
    }
}

// A default browser kept as its whole command (a sandboxed browser started
// through its launcher) runs that command with the address in its place.
TEST(QueryRunTest, ADefaultBrowserKeptAsItsCommandGetsTheAddressInItsPlace) {
    QueryTestEnv env;
    kelo_test::MakeDirs(env.DriveC() + "/bin");
    kelo_test::WriteFileBytes(env.DriveC() + "/bin/flatpak", "#!/bin/sh\n");
    chmod((env.DriveC() + "/bin/flatpak").c_str(), 0755);
    env.app().defaultBrowser = L"\"c:\\bin\\flatpak\" \"run\" \"--branch=stable\" \"--command=firefox\" "
                               L"\"org.mozilla.firefox\" \"@@u\" \"%1\" \"@@\"";
    EXPECT_EQ(RunText(env, L"127.0.0.1:47941/x"), RUN_RESULT_DONE);
    ASSERT_EQ(env.shell().Calls().size(), 1u);
    EXPECT_EQ(env.shell().Calls()[0].argv,
              (std::vector<std::wstring>{Utf8ToWide(env.DriveC() + "/bin/flatpak"), L"run", L"--branch=stable",
                                         L"--command=firefox", L"org.mozilla.firefox", L"@@u", L"127.0.0.1:47941/x",
                                         L"@@"}));
}

}  // namespace
