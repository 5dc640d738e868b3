#pragma once
// The install and finish stages: the progress bar above the animation panel, then
// the finish bar with "打开柯洛" (or the failure) above the same panel.
#include <atomic>
#include <string>
#include <thread>

#include "installer/unpack.h"
#include "installer/xml_wnd.h"

namespace dui {
class CProgressUI;
}

// The progress thread asks the UI thread to show a step: wParam 0 sets the bar's
// value, 1 the label's percentage; lParam is the step.
constexpr dui::UINT UM_PROGRESS_STEP = win::WM_USER + 201;
constexpr dui::UINT TIMER_INSTALL_PROGRESS = 2;

class CInstallerFlashWnd;

class CInstallerStartWnd : public CXMLWnd {
public:
    CInstallerStartWnd() : CXMLWnd(L"154") { SetClassName(L"Progress"); }
    ~CInstallerStartWnd() override;

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;

    void SetInstallPath(const std::wstring& folder) { installFolder_ = folder; }
    void OnProgressTimer(dui::CProgressUI* progress);
    // Counts 0 to 100 on the timetable (on the progress thread), then sets done.
    void RunProgress();
    void CreateShortcuts();
    void ShowFinishStage();
    bool Done() const { return done_; }

private:
    std::wstring installFolder_;
    std::thread progressThread_;
    std::atomic<bool> done_{false};
    std::atomic<bool> finished_{false};
};

class CInstallerFlashWnd : public CXMLWnd {
public:
    CInstallerFlashWnd() : CXMLWnd(L"101") { SetClassName(L"FlashWnd"); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    void SetInstallPath(const std::wstring& folder) { installFolder_ = folder; }

    bool openHelp = true;
    bool autostart = true;

private:
    std::wstring installFolder_;
};

class CInstallerFinishedWnd;

class CInstallerFinishBar : public CXMLWnd {
public:
    CInstallerFinishBar() : CXMLWnd(L"154") { SetClassName(L"Finish"); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    void SetHolder(CInstallerFinishedWnd* holder) { holder_ = holder; }
    // Instead of "打开柯洛": the failure and a button that ends the installer.
    void SetFailure(const std::wstring& failure) { failure_ = failure; }

private:
    CInstallerFinishedWnd* holder_ = nullptr;
    std::wstring failure_;
};

// Holds the finish stage's work; its own window is never created.
class CInstallerFinishedWnd : public CXMLWnd {
public:
    CInstallerFinishedWnd() : CXMLWnd(L"137") {}

    void Notify(dui::TNotifyUI& msg) override;
    void SetInstallPath(const std::wstring& folder) { installFolder_ = folder; }
    void SetFlashPanel(CInstallerFlashWnd* flash) { flash_ = flash; }
    void SetAutoStart();

private:
    std::wstring installFolder_;
    CInstallerFlashWnd* flash_ = nullptr;
};
