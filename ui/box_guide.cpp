// The box's guide steps and the guide's opener: which step a UM_GUIDE_STEP bit asks
// for, the step table, the first prompt over the mode icon and following the box.
#include <memory>

#include "core/app.h"
#include "core/settings.h"
#include "core/ui_hooks.h"
#include "core/window_utils.h"
#include "ui/box_openers.h"
#include "ui/box_wnd.h"
#include "ui/guide_prompt.h"

namespace {

CGuidePrompt* Slot(CApp* app, int i) { return GuideSlot(app, i); }

bool Covered(win::HWND hwnd) { return win::IsWindow(hwnd) && IsWindowCovered(hwnd, true); }

void Unpin(win::HWND hwnd) {
    if (!win::IsWindow(hwnd)) return;
    win::RECT r{};
    win::GetWindowRect(hwnd, &r);
    win::SetWindowPos(hwnd, win::HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      win::SWP_SHOWWINDOW);
}

CBoxWnd* BoxOf(CApp* app) { return app != nullptr ? dynamic_cast<CBoxWnd*>(app->mainWindow) : nullptr; }

class GuideOpener : public IGuideOpener {
public:
    void ShowStep(CApp* app, int bit) override {
        CBoxWnd* box = BoxOf(app);
        if (box == nullptr) return;
        const int steps[] = {1, 2, 4, 8, 16, 32};
        for (int step = 0; step < 6; ++step) {
            if (steps[step] != bit) continue;
            if (step == 0)
                win::SetWindowPos(box->GetHWND(), win::HWND_NOTOPMOST, 0, 0, 0, 0,
                                  win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
            else if (step == 3 || step == 4)
                Unpin(app->userPanelHwnd);
            box->ShowGuideStep(step);
            return;
        }
    }

    void CloseAll(CApp* app, bool) override {
        for (int i = 0; i < 6; ++i)
            if (CGuidePrompt* p = Slot(app, i)) p->Close();
    }

    void HoverModeIcon(CApp* app, bool hot) override {
        CGuidePrompt* step = Slot(app, 0);
        if (step == nullptr || step->WasClosed()) return;
        step->EnsureLabelWindow();
        if (step->GetLabelHwnd() == nullptr) return;
        if (hot) {
            step->EnsurePromptWindow()->ShowWindow(true, false);
            step->ShowWindows();
        } else if (step->GetPromptWindow() != nullptr) {
            step->GetPromptWindow()->ShowWindow(false, false);
        }
    }

    void FollowBox(CApp* app) override {
        if (CBoxWnd* box = BoxOf(app)) FollowGuideWindow(app, 0, box->GetHWND());
    }
};

}  // namespace

void CBoxWnd::ShowGuideStep(int step) {
    if (app_ == nullptr || step < 0 || step > 5) return;
    CSettings& settings = app_->GetSettings();
    const int bit = 1 << step;
    if (settings.GetInt(L"FIRST_PROMPT") & bit) return;
    // The covered-window checks: step 0 and step 1 look at the user panel, step 3 at the
    // box, step 5 at the settings window; a window that does not exist is not covered.
    const win::HWND covering[] = {userPanel_, userPanel_, nullptr, GetHWND(), nullptr, settingsWnd_};
    if (Covered(covering[step])) return;
    win::HWND target = step == 0 ? GetHWND() : step == 5 ? settingsWnd_ : userPanel_;
    CGuidePrompt* mine = Slot(app_, step);
    CGuidePrompt* before = step > 0 ? Slot(app_, step - 1) : nullptr;
    if (mine == nullptr || (step > 0 && before == nullptr)) return;
    // A step the user clicked away stays away for the rest of the run.
    if (mine->WasClosed()) return;
    if (step >= 1 && step <= 3 && before->IsPromptOpen()) before->Close();
    win::RECT r{};
    win::GetWindowRect(target, &r);
    SetGuideAnchor(step, r);
    const GuideStepShape& shape = GuideShape(step);
    mine->Show(shape.type, shape.prompt, shape.label, step == 0 ? GetHWND() : nullptr);
    if (step == 1 || step == 2 || step == 5) settings.SetInt(L"FIRST_PROMPT", settings.GetInt(L"FIRST_PROMPT") | bit);
}

void InstallGuideOpener() {
    GetBoxOpeners().guide = std::make_unique<GuideOpener>();
    UiHooks& hooks = GetUiHooks();
    hooks.makeGuidePrompt = [](CApp* app, win::HWND) { return new CGuidePrompt(app); };
    hooks.destroyGuidePrompt = [](CGuidePrompt* p) { delete p; };
}
