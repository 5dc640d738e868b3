// A home, a program folder and a request recorder for building the application
// object in a test. The program folder holds a default.zq and, unless a test removes
// it, the seed database as data\kelolocal.sqlite; the query layer's links record the
// requests the application sends (the request classes are registered as probes).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/test_home.h"

class CApp;
namespace dui {
class CStdPtrArray;
}

namespace kelo_test {

struct SentRequest {
    std::wstring className;
    std::vector<std::wstring> texts;  // the wide texts of the parameters, in order
    long long number = 0;             // SettingComm: the fetch flag
    bool wait = false;
};

class AppEnvironment {
public:
    AppEnvironment();
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    TestHome& home() { return home_; }
    // Linux paths.
    std::string ProgramFolder() const { return programFolder_; }
    std::string TarnelFolder() const { return home_.ConfigHome() + "/Tarnel"; }
    std::string UserDatabase() const { return TarnelFolder() + "/data/kelolocal.sqlite"; }

    // Writes a scrambled key=value file (a Windows or Linux path).
    static void WriteZq(const std::string& linuxPath, const std::map<std::wstring, std::wstring>& entries);
    static std::map<std::wstring, std::wstring> ReadZq(const std::string& linuxPath);
    void WriteProgramDefaults(const std::map<std::wstring, std::wstring>& entries);
    void WriteUserDefaults(const std::map<std::wstring, std::wstring>& entries);
    void RemoveProgramDefaults();
    void RemoveProgramDatabase();
    // zestUser.zq with one user whose login was secondsAgo seconds ago.
    void RememberUser(const std::wstring& user, long long secondsAgo);
    // The user's own settings file %appdata%\Tarnel\user\<user>\<user>.zq.
    std::string UserSettingsFile(const std::string& user) const;

    // Requests the application sent, in order.
    std::vector<SentRequest> Sent();
    std::vector<std::wstring> SentNames();
    // Called (on the sending thread) for each request, after it was recorded.
    void OnSend(std::function<void(CApp*, const SentRequest&)> handler);
    // Lines the log wrote since the environment was made.
    std::string LogText() const;

private:
    TestHome home_;
    std::string programFolder_;
    std::mutex lock_;
    std::vector<SentRequest> sent_;
    std::function<void(CApp*, const SentRequest&)> onSend_;
};

}  // namespace kelo_test

#include "core/ui_hooks.h"

namespace kelo_test {

// A box for the application object: a real window of this thread that records the
// operations the application asks of it (in events, together with the requests sent
// when wired to an AppEnvironment) and carries out the tasks posted to it.
class TestBox : public IBoxWindow {
public:
    TestBox();
    ~TestBox() override;

    win::HWND GetHWND() const override { return hwnd_; }
    void ShowConfirm(int confirmId, const std::wstring& caption, unsigned mode, const std::wstring& text) override;
    void SetBorderSkin(int index) override;
    void ApplyBorder(int width) override;
    void ApplyTransparency(int alpha) override;
    void InitWindow() override;
    void ShowUserPanel(int flags, bool onlyIfOpen, bool noRefresh) override;
    void RemoveTrayIcon() override;
    void Close() override;
    void SaveRect() override;

    void Record(const std::string& event);
    std::vector<std::string> Events();
    // Handles what was posted to this thread, until the queue is empty or WM_QUIT
    // comes; true when WM_QUIT came.
    bool Pump();

    int alpha = -1;
    int border = -1;
    int skin = -1;
    int confirmId = 0;

private:
    win::HWND hwnd_ = nullptr;
    std::mutex lock_;
    std::vector<std::string> events_;
};

}  // namespace kelo_test
