/*
 * Creates the settings, feedback, user panel and item editor windows on behalf of the box, each
 * through its own opener object. The windows are made hidden, set up and then shown without
 * activation, and a null handle tells the caller that creation failed. Later calls name a window
 * by its handle, so the openers check that it still exists before they use the object behind it.
 */
#include "ui/dialog_openers.h"

#include "ui/box_openers.h"
#include "ui/box_wnd.h"
#include "ui/feedback_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/user_settings_wnd.h"
#include "core/app.h"
#include "core/settings.h"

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
        // Each opening overwrites both fields, so SelectTab serves only the latest window. A
        // failed opening leaves both null, and SelectTab then does nothing.
        hwnd_ = MakeAndShow(window, L"柯洛设置");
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

// The one user panel, found again by its handle while it is open.
CUserSettingsWnd* OpenPanel(win::HWND panel, CApp* app) {
    if (app == nullptr || panel == nullptr || !win::IsWindow(panel)) return nullptr;
    // The object comes from the app's own register, not from a stored pointer. The cast gives null
    // when the handle belongs to a window of another class.
    return dynamic_cast<CUserSettingsWnd*>(app->FindWindowObject(panel));
}

class UserPanelOpener : public IUserPanelOpener {
public:
    win::HWND Open(CBoxWnd* box, CApp* app) override {
        // Kept because ShowEmbeddedWindow and ShowList receive only a handle. Until the first Open
        // it is null, and both do nothing.
        app_ = app;
        auto* panel = new CUserSettingsWnd(box, app);
        win::HWND h = panel->Create(nullptr, L"用户面板", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
        if (h == nullptr) return nullptr;
        panel->SetIcon(128);
        panel->SetBoxWindow(box != nullptr ? box->GetHWND() : nullptr);
        const int left = app != nullptr ? app->settings->GetInt(L"USERSETTING_SIZE_LEFT") : 0;
        const int top = app != nullptr ? app->settings->GetInt(L"USERSETTING_SIZE_TOP") : 0;
        // Only both values at 0 count as no stored position and centre the panel; a left of 0 with
        // a top of 40 is used as it stands.
        if (left == 0 && top == 0) panel->CenterWindow();
        else win::SetWindowPos(h, nullptr, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        panel->ShowWindow(true, false);
        return h;
    }
    void ShowEmbeddedWindow(win::HWND panel, int flags) override {
        if (CUserSettingsWnd* p = OpenPanel(panel, app_)) p->ShowEmbeddedWindow(flags, 1, -1);
    }
    void ShowList(win::HWND panel, int) override {
        if (CUserSettingsWnd* p = OpenPanel(panel, app_)) p->ShowList(true, true);
    }

private:
    CApp* app_ = nullptr;
};

class ItemEditorOpener : public IItemEditorOpener {
public:
    win::HWND OpenSiteEditor(CBoxWnd*, CApp* app, win::HWND panel, const std::wstring& address) override {
        // The panel may be null here, when the handle is null or its window has ended; the editor
        // is made all the same.
        auto* editor = new CSimpleSettingWnd(OpenPanel(panel, app), ITEM_KIND_SITE, app);
        win::HWND h = editor->Create(nullptr, L"SimpleSettingWnd", 0x96C80080 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
        if (h == nullptr) return nullptr;
        editor->SetIcon(128);
        // Action and address are set while the window is hidden, so it first appears already set
        // up.
        editor->SetAction(1);
        editor->SetAddress(address);
        editor->CenterWindow();
        editor->ShowWindow(true, false);
        return h;
    }
};

}  // namespace

void InstallDialogOpeners() {
    // Running this again replaces every opener together with its state, so a new SettingsOpener
    // knows nothing of a settings window that is already open.
    BoxOpeners& openers = GetBoxOpeners();
    openers.settings = std::make_unique<SettingsOpener>();
    openers.feedback = std::make_unique<FeedbackOpener>();
    openers.userPanel = std::make_unique<UserPanelOpener>();
    openers.itemEditor = std::make_unique<ItemEditorOpener>();
}
