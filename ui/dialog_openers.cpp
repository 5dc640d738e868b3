#include "ui/dialog_openers.h"

#include "ui/box_openers.h"
#include "ui/feedback_wnd.h"
#include "ui/settings_wnd.h"

namespace {

// Made hidden and then shown without taking the focus from the window the user is in.
template <class Window>
win::HWND MakeAndShow(Window* window, const wchar_t* title) {
    win::HWND hwnd = window->Create(nullptr, title, 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
    if (hwnd == nullptr) return nullptr;  // the window deleted itself in its final step
    window->CenterWindow();
    window->ShowWindow(true, false);
    return hwnd;
}

class SettingsOpener : public ISettingsOpener {
public:
    win::HWND Open(CBoxWnd* box, CApp* app) override {
        auto* window = new CSettingsWnd(box, app);
        hwnd_ = MakeAndShow(window, L"设置");
        window_ = hwnd_ != nullptr ? window : nullptr;
        return hwnd_;
    }
    void SelectTab(win::HWND settings, int tab) override {
        // Only the one settings window that is still open.
        if (window_ != nullptr && settings == hwnd_ && win::IsWindow(hwnd_)) window_->SelectTab(tab);
    }

private:
    win::HWND hwnd_ = nullptr;
    CSettingsWnd* window_ = nullptr;
};

class FeedbackOpener : public IFeedbackOpener {
public:
    win::HWND Open(CBoxWnd* box, CApp* app) override { return MakeAndShow(new CFeedbackWnd(box, app), L"反馈"); }
};

}  // namespace

void InstallDialogOpeners() {
    BoxOpeners& openers = GetBoxOpeners();
    openers.settings = std::make_unique<SettingsOpener>();
    openers.feedback = std::make_unique<FeedbackOpener>();
}
