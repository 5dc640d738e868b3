// The first-run guide: a step (CGuidePrompt) is a pair of almost transparent windows,
// the prompt window (CIndexWnd, layout "150") whose shadow carries the step's picture
// and the label window (CIndexLabelWnd, layout "149") over a part of it. A click into
// either closes the step. Rectangles are given relative to the guide anchor, which
// each step computes from the window it points at just before use.
#pragma once

#include "ui/base_shadow_wnd.h"

class CApp;
class CGuidePrompt;

// The one anchor of the program.
struct GuideAnchor {
    long x = 0;
    long y = 0;
};
GuideAnchor& GetGuideAnchor();
void SetGuideAnchor0(const win::RECT& box);
void SetGuideAnchor1(const win::RECT& panel);
void SetGuideAnchor2(const win::RECT& panel);
void SetGuideAnchor3(const win::RECT& panel);
void SetGuideAnchor4(const win::RECT& panel);
void SetGuideAnchor5(const win::RECT& settings);
// Sets the anchor for a step (0..5) from the rectangle of its window.
void SetGuideAnchor(int step, const win::RECT& r);
void OffsetByGuideAnchor(win::RECT& first, win::RECT& second);

// A step's prompt and label rectangles, relative to its anchor, and its picture type.
struct GuideStepShape {
    int type;
    win::RECT prompt;
    win::RECT label;
};
const GuideStepShape& GuideShape(int step);

// The prompt and the label window share this body.
class CGuideWnd : public CBaseShadowWnd {
public:
    CGuideWnd(CGuidePrompt* step, CApp* app, const wchar_t* layout, const wchar_t* className);
    const wchar_t* GetWindowClassName() const override { return className_; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    // The step lets go of a window that has ended, so nothing reaches a dead window later.
    void OnFinalMessage(dui::HWND hwnd) override;

protected:
    ~CGuideWnd() override = default;

private:
    std::wstring layout_;
    const wchar_t* className_;
    CGuidePrompt* step_;
};

class CIndexWnd : public CGuideWnd {
public:
    CIndexWnd(CGuidePrompt* step, CApp* app) : CGuideWnd(step, app, L"150", L"Index") {}
};

class CIndexLabelWnd : public CGuideWnd {
public:
    CIndexLabelWnd(CGuidePrompt* step, CApp* app) : CGuideWnd(step, app, L"149", L"IndexLabel") {}
};

class CGuidePrompt {
public:
    explicit CGuidePrompt(CApp* app) : app_(app) {}
    ~CGuidePrompt();
    CGuidePrompt(const CGuidePrompt&) = delete;
    CGuidePrompt& operator=(const CGuidePrompt&) = delete;

    CIndexLabelWnd* EnsureLabelWindow();
    CIndexWnd* EnsurePromptWindow();
    void SetRects(const win::RECT& prompt, const win::RECT& label);
    // type 1..4; both rectangles relative to the guide anchor. With `beside`, the
    // step stands just above that window and no higher (as the box's step does), so
    // what comes over that window later comes over the step too; without, above
    // every window.
    void Show(int type, win::RECT prompt, win::RECT label, win::HWND beside = nullptr);
    void ShowWindows();
    void Close();
    // Limits the label window's clicks to where it lies over the picture.
    void ClipLabel();

    // The prompt window's handle while that window exists.
    bool IsPromptOpen() const;
    // Closed since it was shown (a click or a close); hovering no longer brings it back.
    bool WasClosed() const { return closed_; }
    bool IsShown() const { return shown_; }
    CIndexWnd* GetPromptWindow() const { return prompt_; }
    CIndexLabelWnd* GetLabelWindow() const { return label_; }
    win::HWND GetPromptHwnd() const { return promptHwnd_; }
    win::HWND GetLabelHwnd() const { return labelHwnd_; }
    const win::RECT& GetPromptRect() const { return promptRect_; }
    const win::RECT& GetLabelRect() const { return labelRect_; }

    // A window of the step has ended.
    void OnWindowEnded(CGuideWnd* window);

private:
    // Shows one of the step's windows at r, in its place in the z-order.
    void Place(win::HWND hwnd, const win::RECT& r);

    CIndexLabelWnd* label_ = nullptr;
    CIndexWnd* prompt_ = nullptr;
    win::HWND promptHwnd_ = nullptr;
    win::HWND labelHwnd_ = nullptr;
    win::RECT promptRect_{};
    win::RECT labelRect_{};
    win::HWND beside_ = nullptr;
    CApp* app_;
    bool shown_ = false;
    bool closed_ = false;
};

// The step of CApp's guide slot (0..5), or null while the slot was never made.
CGuidePrompt* GuideSlot(CApp* app, int step);
// Moves an open step with the window it points at: its anchor from the window's
// rectangle, its rectangles from the step table.
void FollowGuideWindow(CApp* app, int step, win::HWND window);
// Closes the open steps first..last.
void CloseGuideSteps(CApp* app, int first, int last);
// The pointer entered (hot) or left what a shown step points at: the step's windows
// are shown again or hidden. False when the step has no windows (never shown or closed).
bool HoverGuideStep(CApp* app, int step, bool hot);

// Installs the guide's opener into the box's openers and its hooks into the core.
void InstallGuideOpener();
