// The box's test environment with this layer's windows plugged in (tray menu, guide,
// memos), a memo manager as the start makes it, and pictures cropped around windows.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "core/ui_hooks.h"
#include "platform/win32/backend/headless/desktop.h"
#include "tests/programs/box_test_env.h"
#include "ui/guide_prompt.h"
#include "ui/kelo_windows.h"
#include "ui/memo_wnd.h"

// The window object behind a handle of this process (null when it is not of type T).
template <class T>
T* ObjectOf(win::HWND h) {
    auto* object = reinterpret_cast<dui::CWindowWnd*>(win::GetWindowLongPtrW(h, win::GWLP_USERDATA));
    return dynamic_cast<T*>(object);
}

class WindowsTestEnv {
public:
    explicit WindowsTestEnv(const std::map<std::wstring, std::wstring>& settings = {}) {
        InstallKeloWindows();
        t_ = std::make_unique<BoxTestEnv>(settings);
        t_->app().memoManager = GetUiHooks().makeMemoManager(&t_->app());
    }
    ~WindowsTestEnv() {
        t_->Pump();
        // The application object's slots are taken apart by the box's environment; the
        // steps made by this layer end here.
        for (GuidePromptSlot* slot : t_->app().guidePrompts)
            if (slot != nullptr) {
                delete slot->prompt;
                slot->prompt = nullptr;
            }
        t_->Pump();
        t_.reset();
    }
    BoxTestEnv& t() { return *t_; }
    CApp& app() { return t_->app(); }
    CBoxWnd& box() { return t_->box(); }
    CMemoManager& memos() { return *app().memoManager; }

    // A picture of the desktop cropped to r with a margin of 30 pixels.
    static std::string Capture(const std::string& name, win::RECT r) { return CaptureAround(name, r, 30); }
    static win::RECT RectOf(win::HWND h) {
        win::RECT r{};
        win::GetWindowRect(h, &r);
        return r;
    }
    static win::RECT Union(win::RECT a, win::RECT b) {
        return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
    }

private:
    std::unique_ptr<BoxTestEnv> t_;
};
