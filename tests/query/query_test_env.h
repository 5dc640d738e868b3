#pragma once
// The application object as the query road sees it: a home of its own, the
// settings of query_fixture, a recording box, a recording shell, a recording
// request sender and a manual clock, so that nothing waits and nothing starts.

#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/win32/clock.h"
#include "recording_box.h"
#include "shell_recorder.h"
#include "tests/support/test_home.h"

struct SentRequest {
    std::wstring className;
    int kind = 0;
    std::wstring text;          // the input record's text
    std::wstring channelClass;  // the channel's class name
    std::wstring channelUrl;    // the channel's URL (template)
};

class QueryTestEnv {
public:
    QueryTestEnv();
    ~QueryTestEnv();

    CApp& app() { return *app_; }
    RecordingBox& box() { return *box_; }
    ShellRecorder& shell() { return shell_; }
    std::vector<SentRequest> Requests() const;
    // What the log wrote since the environment was made (code page 936).
    std::string LogText() const;
    // The Linux folder of drive C:.
    std::string DriveC() const { return home_.DriveC(); }

    // Waits (pumping the test thread's messages) until every worker has ended.
    bool WaitForWorkers(int realTimeoutMs = 30000);

    static const wchar_t* const kBrowser;

private:
    kelo_test::TestHome home_;
    win::ScopedManualClock clock_;
    ShellRecorder shell_;
    std::unique_ptr<CApp> app_;
    std::unique_ptr<RecordingBox> box_;
    std::vector<SentRequest> requests_;
};
