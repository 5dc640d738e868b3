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

CGuidePrompt* Slot(CApp* app, int i) {
    if (app == nullptr || i < 0 || i > 5 || app->guidePrompts[i] == nullptr) return nullptr;
    return app->guidePrompts[i]->prompt;
}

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
                win::SetWindowPos(box->GetHWND(), win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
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
        CGuidePrompt* step = Slot(app, 0);
        CBoxWnd* box = BoxOf(app);
        if (step == nullptr || box == nullptr || !step->IsPromptOpen()) return;
        win::RECT r{};
        win::GetWindowRect(box->GetHWND(), &r);
        SetGuideAnchor0(r);
        win::RECT prompt = GuideShape(0).prompt, label = GuideShape(0).label;
        OffsetByGuideAnchor(prompt, label);
        const win::UINT flags = win::SWP_NOZORDER | win::SWP_NOACTIVATE;
        win::SetWindowPos(step->GetPromptHwnd(), win::HWND_TOP, prompt.left, prompt.top, prompt.right - prompt.left,
                          prompt.bottom - prompt.top, flags);
        win::SetWindowPos(step->GetLabelHwnd(), win::HWND_TOP, label.left, label.top, label.right - label.left,
                          label.bottom - label.top, flags);
        win::GetWindowRect(step->GetPromptHwnd(), &prompt);
        win::GetWindowRect(step->GetLabelHwnd(), &label);
        step->SetRects(prompt, label);
    }
};

}  // namespace

void CBoxWnd::ShowGuideStep(int step) {
    if (app_ == nullptr || step < 0 || step > 5) return;
    CSettings& settings = app_->GetSettings();
    const int bit = 1 << step;
    if (settings.GetInt(L"FIRST_PROMPT") & bit) return;
    // Each step checks the window it points at: the box for step 0, the panel for 1 to 4,
    // the settings window for 5.
    win::HWND target = step == 0 ? GetHWND() : step == 5 ? settingsWnd_ : userPanel_;
    if ((step == 0 || step == 1 || step == 3 || step == 5) && Covered(target)) return;
    CGuidePrompt* mine = Slot(app_, step);
    CGuidePrompt* before = step > 0 ? Slot(app_, step - 1) : nullptr;
    if (mine == nullptr || (step > 0 && before == nullptr)) return;
    if (step >= 1 && step <= 3 && before->IsPromptOpen()) before->Close();
    win::RECT r{};
    win::GetWindowRect(target, &r);
    SetGuideAnchor(step, r);
    const GuideStepShape& shape = GuideShape(step);
    mine->Show(shape.type, shape.prompt, shape.label);
    if (step == 0) win::SetForegroundWindow(mine->GetPromptHwnd());
    if (step == 1 || step == 2 || step == 5) settings.SetInt(L"FIRST_PROMPT", settings.GetInt(L"FIRST_PROMPT") | bit);
}

void InstallGuideOpener() {
    GetBoxOpeners().guide = std::make_unique<GuideOpener>();
    UiHooks& hooks = GetUiHooks();
    hooks.makeGuidePrompt = [](CApp* app, win::HWND) { return new CGuidePrompt(app); };
    hooks.destroyGuidePrompt = [](CGuidePrompt* p) { delete p; };
}
