// The search box on the headless desktop for a test: a home of its own with the
// shipped default settings, the real query road (calculator, classifier, runs),
// the request recorder of the application tests, a manual clock that moves only
// with sleeps and the test, and helpers that press keys and click like a user.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/window_messages.h"
#include "platform/win32/clock.h"
#include "query/result_entry.h"
#include "tests/core/app_fixture.h"
#include "ui/box_wnd.h"

// The top-level windows of a class, in z-order.
std::vector<win::HWND> WindowsOfClass(const wchar_t* className);
// A picture of the desktop cut to r grown by margin, written into the test folder; its path.
std::string CaptureAround(const std::string& name, win::RECT r, int margin);
// A visible top-level window of another program at that place.
win::HWND MakeOtherWindow(int x, int y);

class BoxTestEnv {
public:
    // settings: scalar settings written into the program's default file before the start.
    explicit BoxTestEnv(const std::map<std::wstring, std::wstring>& settings = {});
    ~BoxTestEnv();
    BoxTestEnv(const BoxTestEnv&) = delete;
    BoxTestEnv& operator=(const BoxTestEnv&) = delete;

    CApp& app() { return *app_; }
    CBoxWnd& box() { return *box_; }
    kelo_test::AppEnvironment& env() { return env_; }
    win::ManualClock& clock() { return *clock_; }
    win::HWND hwnd() const { return box_->GetHWND(); }

    // Handles what is queued; true when WM_QUIT came.
    bool Pump();
    // Pumps until pred holds (bounded at 30 s of real time).
    bool PumpUntil(const std::function<bool()>& pred);

    // The summon hot key as the user presses it: Alt twice.
    void Summon();
    void Type(const std::wstring& text);
    void Press(unsigned vk);
    void PressWith(const std::vector<unsigned>& modifiers, unsigned vk);
    void ClickAt(int x, int y, bool right = false);
    // The screen point of the middle of a control.
    win::POINT CentreOf(const dui::CControlUI* control) const;
    win::RECT Rect() const;
    // The box's edit text.
    std::wstring Text() const;

    // Rows handed to the box as a producer does (through the id table); stamp as given.
    void SendRows(const std::vector<std::wstring>& texts, int stamp, win::UINT message = UM_SEARCH_RESULTS);
    // The shown texts of the list's elements, top to bottom.
    std::vector<std::wstring> ShownRows() const;

    // Shows the caret of the field being edited with its blink started afresh, as it
    // is right after a key (End, which leaves a caret at the end where it is): a
    // picture then does not depend on how far the blink had gone.
    void SteadyCaret();

    // Writes a picture of the desktop around the box (or the window around) and an
    // open question into the test folder; its path.
    std::string Capture(const std::string& name, win::HWND around = nullptr) const;

private:
    kelo_test::AppEnvironment env_;
    win::ScopedManualClock clock_;
    std::unique_ptr<CApp> app_;
    CBoxWnd* box_ = nullptr;
};
