// A settings host for tests: a program folder and an application-data folder
// inside a test home (drive C: of the test), a logged-in user that the test
// sets, and UI-thread work that waits until the test runs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/settings_host.h"
#include "tests/support/test_home.h"

namespace kelo_test {

class FakeSettingsHost : public ISettingsHost {
public:
    FakeSettingsHost();

    std::wstring BuildPath(const std::wstring& name) const override;
    std::wstring ExpandPlaceholders(const std::wstring& path) const override;
    std::wstring GetLoggedInUser() const override { return user; }
    void SetStaticMainPage(const std::wstring& page) override { staticMainPage = page; }
    void RunOnUiThread(std::function<void()> task) override { uiTasks.push_back(std::move(task)); }
    void NotifySettingsReloaded() override { ++reloadNotices; }

    // Runs the work handed to the UI thread so far; returns how many tasks ran.
    int RunUiTasks();

    // Linux path of a Windows path of this home.
    static std::string Linux(const std::wstring& windowsPath);
    // The program folder's default.zq, the per-user default.zq and the folder of
    // the per-user data, as the store names them.
    std::wstring ProgramDefaults() const { return BuildPath(L"default.zq"); }
    std::wstring UserDefaults() const { return BuildPath(L"%appdata%\\Tarnel\\user\\default.zq"); }

    TestHome home;
    std::wstring programFolder;  // ends in '\'
    std::wstring appData;        // no trailing '\'
    std::wstring user;
    std::wstring staticMainPage;
    std::vector<std::function<void()>> uiTasks;
    int reloadNotices = 0;
};

// Sends the log to a file of the host's home while it lives; Text() gives what
// was written so far.
class CapturedLog {
public:
    explicit CapturedLog(const FakeSettingsHost& host);
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::wstring Text() const;

private:
    std::wstring path_;
};

// Writes a plain key=value text (UTF-8 here, as fixtures are) to path as the
// program writes settings files: in code page 936, scrambled.
void WriteSettingsFile(const std::wstring& path, const std::string& utf8Text);
// The text of a fixture under tests/fixtures/settings/.
std::string ReadFixture(const std::string& name);

}  // namespace kelo_test
