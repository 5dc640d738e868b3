/*
 * Shows, moves, hides and closes the pairs of windows that make up the guide's steps. Show turns
 * relative rectangles into screen ones with the shared anchor, creates the windows that are
 * missing, places them, clips the label and sets the picture; FollowGuideWindow does the anchoring
 * and clipping again when the target moves. A click reaches Close from either window's messages or
 * from the picture's click handler. Each window deletes itself as it ends, after its step has
 * dropped the pointer. As the steps share one anchor, it has to be set just before rectangles are
 * offset by it.
 */
#include "ui/guide_prompt.h"

#include "core/app.h"
#include "platform/win32/regions.h"

namespace {

const wchar_t* PictureOf(int type) {
    switch (type) {
        case 1: return L"skin/zq_new_prompt_open.png";
        case 2: return L"skin/zq_new_prompt_choose.png";
        case 3: return L"skin/zq_new_prompt_close.png";
        case 4: return L"skin/zq_new_prompt_setclose.png";
        // The panel's first two steps stand on a 34 x 34 window: pictures of their own,
        // drawn to read at that size.
        case 5: return L"skin/zq_new_prompt_more.png";
        case 6: return L"skin/zq_new_prompt_add.png";
        // With no picture for the type, Show still places the windows but leaves the shadow's
        // picture alone.
        default: return nullptr;
    }
}

void SetAnchor(long x, long y) {
    GetGuideAnchor().x = x;
    GetGuideAnchor().y = y;
}

bool Alive(win::HWND hwnd) { return hwnd != nullptr && win::IsWindow(hwnd); }

// No taskbar button (WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE), and never the keyboard: a
// picture takes no text, so showing or clicking it leaves the keyboard where it was.
constexpr win::DWORD kGuideExStyle = 0x180 | win::WS_EX_NOACTIVATE;

}  // namespace

GuideAnchor& GetGuideAnchor() {
    static GuideAnchor anchor;
    return anchor;
}

// A window with right 300 and top 100 gives the anchor (308, 120).
void SetGuideAnchor0(const win::RECT& r) { SetAnchor(r.right + 8, r.top + 20); }
void SetGuideAnchor1(const win::RECT& r) { SetAnchor(r.right - 100, r.bottom - 40); }
void SetGuideAnchor2(const win::RECT& r) { SetAnchor(r.left - 70, r.bottom); }
void SetGuideAnchor3(const win::RECT& r) { SetAnchor(r.right + 8, r.top + 20); }
void SetGuideAnchor4(const win::RECT& r) { SetAnchor(r.left + 50, r.top - 70); }
void SetGuideAnchor5(const win::RECT& r) { SetAnchor(r.right - 200, r.bottom); }

void SetGuideAnchor(int step, const win::RECT& r) {
    static void (*const anchors[])(const win::RECT&) = {&SetGuideAnchor0, &SetGuideAnchor1, &SetGuideAnchor2,
                                                        &SetGuideAnchor3, &SetGuideAnchor4, &SetGuideAnchor5};
    // A step outside 0..5 leaves the anchor as the last call set it.
    if (step >= 0 && step < 6) anchors[step](r);
}

// Changes both rectangles in place, so each may pass through here only once per placing. With the
// anchor (308, 120), step 0's prompt {0, 0, 252, 83} becomes {308, 120, 560, 203}.
void OffsetByGuideAnchor(win::RECT& first, win::RECT& second) {
    const GuideAnchor& a = GetGuideAnchor();
    for (win::RECT* r : {&first, &second}) {
        r->left += a.x;
        r->right += a.x;
        r->top += a.y;
        r->bottom += a.y;
    }
}

// Indexed by step, not by picture type: step 1 has type 5 and step 3 has type 2. A step out of
// range gets the shape of step 0.
const GuideStepShape& GuideShape(int step) {
    static const GuideStepShape shapes[] = {
        {1, {0, 0, 252, 83}, {0, 120, 224, 139}},  {5, {85, 10, 119, 44}, {70, 60, 174, 79}},
        {6, {125, 0, 159, 34}, {0, 15, 104, 34}},  {2, {0, 0, 187, 55}, {0, 17, 94, 36}},
        {3, {0, 0, 303, 65}, {0, 40, 204, 59}},    {4, {0, 0, 149, 63}, {0, 60, 224, 79}},
    };
    return shapes[step < 0 || step > 5 ? 0 : step];
}

// ---- the two windows ---------------------------------------------------------------

CGuideWnd::CGuideWnd(CGuidePrompt* step, CApp*, const wchar_t* layout, const wchar_t* className)
    : layout_(layout), className_(className), step_(step) {}

dui::LRESULT CGuideWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // A click closes the step, also when the window is active already (step 0 takes the
    // foreground), so no activation comes first.
    switch (msg) {
        case win::WM_MOUSEACTIVATE:
        case win::WM_LBUTTONDOWN:
        case win::WM_RBUTTONDOWN:
        case win::WM_NCLBUTTONDOWN:
        case win::WM_NCRBUTTONDOWN:
            if (Alive(hwnd_) && step_ != nullptr) step_->Close();
            break;
        default:
            break;
    }
    // The base class still gets the message after the close was asked for.
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

// The step must drop its pointer before the object is freed, and nothing may touch the object
// after the delete.
void CGuideWnd::OnFinalMessage(dui::HWND hwnd) {
    CBaseShadowWnd::OnFinalMessage(hwnd);
    if (step_ != nullptr) step_->OnWindowEnded(this);
    delete this;
}

// ---- the step ------------------------------------------------------------------------

CGuidePrompt::~CGuidePrompt() {
    // The application object ends after the message loop: a close posted now would never
    // be handled, so the windows and their shadows end here, and their objects with them.
    for (CGuideWnd* w : {static_cast<CGuideWnd*>(prompt_), static_cast<CGuideWnd*>(label_)}) {
        if (w == nullptr) continue;
        // The shadow is reached through w, so it goes first: destroying w's own window ends in
        // OnFinalMessage, which deletes w. The loop runs over copies of the pointers, so
        // OnWindowEnded may clear the members meanwhile.
        if (CShadowWnd* shadow = w->GetShadow()) win::DestroyWindow(shadow->GetHWND());
        if (Alive(w->GetHWND())) win::DestroyWindow(w->GetHWND());
    }
}

// Clearing the pointer lets the Ensure functions build a new window at the next Show. The end of
// either window marks the whole step closed.
void CGuidePrompt::OnWindowEnded(CGuideWnd* window) {
    if (window == prompt_) {
        prompt_ = nullptr;
        promptHwnd_ = nullptr;
    }
    if (window == label_) {
        label_ = nullptr;
        labelHwnd_ = nullptr;
    }
    closed_ = true;
}

CIndexLabelWnd* CGuidePrompt::EnsureLabelWindow() {
    if (label_ != nullptr) return label_;
    label_ = new CIndexLabelWnd(this, app_);
    labelHwnd_ = label_->Create(nullptr, L"IndexL", 0x100, kGuideExStyle, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    // The window starts hidden and without a size; Show gives it its real rectangle.
    win::SetWindowPos(labelHwnd_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_HIDEWINDOW);
    if (CShadowWnd* s = label_->GetShadow()) win::SetWindowPos(s->GetHWND(), win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_HIDEWINDOW);
    return label_;
}

CIndexWnd* CGuidePrompt::EnsurePromptWindow() {
    if (prompt_ != nullptr) return prompt_;
    prompt_ = new CIndexWnd(this, app_);
    promptHwnd_ = prompt_->Create(nullptr, L"Index", 0x100, kGuideExStyle, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                  win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    win::SetWindowPos(promptHwnd_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_HIDEWINDOW);
    if (CShadowWnd* s = prompt_->GetShadow()) {
        win::SetWindowPos(s->GetHWND(), win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_HIDEWINDOW);
        // The picture is the shadow: a click on it is a click on the step.
        s->SetClickHandler([this] { Close(); });
    }
    return prompt_;
}

// Takes screen rectangles, already offset by the anchor. ShowWindows and ClipLabel work from
// these, so they must be stored before either runs.
void CGuidePrompt::SetRects(const win::RECT& prompt, const win::RECT& label) {
    promptRect_ = prompt;
    labelRect_ = label;
}

// The label window is invisible: it takes clicks only where it lies over the picture,
// so a click beside the picture reaches what the user sees there.
void CGuidePrompt::ClipLabel() {
    if (!Alive(labelHwnd_)) return;
    win::RECT picture = promptRect_, over{};
    // The picture reaches kShadowBorder beyond the prompt window on each side.
    win::InflateRect(&picture, kShadowBorder, kShadowBorder);
    if (!win::IntersectRect(&over, &labelRect_, &picture)) over = win::RECT{};
    // A window region counts from the window's own corner: an overlap starting at x = 320 in a
    // label at x = 308 starts at 12. Without any overlap the region is empty and the label takes
    // no clicks.
    win::OffsetRect(&over, -labelRect_.left, -labelRect_.top);
    // The system owns the region once it is set, so it is not deleted here.
    win::SetWindowRgn(labelHwnd_, win::CreateRectRgnIndirect(&over), TRUE);
}

void CGuidePrompt::Place(win::HWND hwnd, const win::RECT& r) {
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    // Without a living neighbour, also when it has ended since Show, the window goes above all
    // others.
    if (!Alive(beside_)) {
        win::SetWindowPos(hwnd, win::HWND_TOPMOST, r.left, r.top, cx, cy, win::SWP_SHOWWINDOW);
        return;
    }
    // Just above the window it stands beside: in that window's band (never
    // topmost), below whatever lies over it.
    const win::UINT keep = win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE;
    // The Ensure functions made the window topmost, so that has to be undone here.
    if ((win::GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0)
        win::SetWindowPos(hwnd, win::HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    auto topmost = [](win::HWND w) {
        return (win::GetWindowLongPtrW(w, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0;
    };
    // Its shadow follows it into the band it is in: the shadows too leave the top.
    for (CGuideWnd* w : {static_cast<CGuideWnd*>(prompt_), static_cast<CGuideWnd*>(label_)})
        if (CShadowWnd* shadow = w ? w->GetShadow() : nullptr)
            if (topmost(shadow->GetHWND())) win::SetWindowPos(shadow->GetHWND(), win::HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    // Going in behind the window just above beside_ puts this one between the two.
    const win::HWND above = win::GetWindow(beside_, win::GW_HWNDPREV);
    const bool aboveTopmost = above && topmost(above);
    const win::HWND after = above == nullptr || aboveTopmost ? win::HWND_NOTOPMOST : above;
    // If this window already stands right above beside_, then after is the window itself, which
    // cannot be inserted behind itself; the order is kept instead.
    win::SetWindowPos(hwnd, after, r.left, r.top, cx, cy,
                      win::SWP_SHOWWINDOW | (after == hwnd ? win::SWP_NOZORDER : 0u));
}

void CGuidePrompt::Show(int type, win::RECT prompt, win::RECT label, win::HWND beside) {
    if (app_ != nullptr) app_->activeGuideStep = this;
    // The rectangles are copies, so a caller may pass the entries of the step table without
    // changing them.
    OffsetByGuideAnchor(prompt, label);
    SetRects(prompt, label);
    EnsurePromptWindow();
    EnsureLabelWindow();
    closed_ = false;
    // Place reads beside_, so it is set before the first call.
    beside_ = beside;
    if (Alive(beside_)) {
        // The picture (the prompt's shadow) over the label, as above every window.
        Place(labelHwnd_, labelRect_);
        Place(promptHwnd_, promptRect_);
    } else {
        // The label leaves the topmost band while Place puts the prompt into it, which keeps the
        // prompt above the label.
        win::SetWindowPos(labelHwnd_, win::HWND_NOTOPMOST, labelRect_.left, labelRect_.top,
                          labelRect_.right - labelRect_.left, labelRect_.bottom - labelRect_.top, win::SWP_SHOWWINDOW);
        Place(promptHwnd_, promptRect_);
    }
    ClipLabel();
    if (const wchar_t* picture = PictureOf(type)) prompt_->ShowShadow(picture);
    // Nothing sets shown_ back, so it stays true after a close; IsPromptOpen tells whether the
    // prompt window still exists.
    shown_ = true;
}

void CGuidePrompt::ShowWindows() {
    if (Alive(labelHwnd_)) Place(labelHwnd_, labelRect_);
    if (Alive(promptHwnd_)) Place(promptHwnd_, promptRect_);
}

bool CGuidePrompt::IsPromptOpen() const { return Alive(promptHwnd_); }

// ---- the steps of the application ----------------------------------------------------

CGuidePrompt* GuideSlot(CApp* app, int step) {
    if (app == nullptr || step < 0 || step > 5 || app->guidePrompts[step] == nullptr) return nullptr;
    return app->guidePrompts[step]->prompt;
}

void FollowGuideWindow(CApp* app, int step, win::HWND window) {
    CGuidePrompt* p = GuideSlot(app, step);
    if (p == nullptr || !p->IsPromptOpen() || !Alive(p->GetLabelHwnd()) || !Alive(window)) return;
    win::RECT r{};
    win::GetWindowRect(window, &r);
    SetGuideAnchor(step, r);
    // Starts from the table, since the stored rectangles already contain an anchor and would be
    // shifted twice. For step 1 and a window with right 1000 and bottom 700, the anchor is (900,
    // 660) and the prompt {85, 10, 119, 44} lands at {985, 670, 1019, 704}.
    win::RECT prompt = GuideShape(step).prompt, label = GuideShape(step).label;
    OffsetByGuideAnchor(prompt, label);
    // SWP_NOZORDER makes the HWND_TOP below count for nothing: the step moves but keeps its place
    // in the order.
    const win::UINT flags = win::SWP_NOZORDER | win::SWP_NOACTIVATE;
    win::SetWindowPos(p->GetPromptHwnd(), win::HWND_TOP, prompt.left, prompt.top, prompt.right - prompt.left,
                      prompt.bottom - prompt.top, flags);
    win::SetWindowPos(p->GetLabelHwnd(), win::HWND_TOP, label.left, label.top, label.right - label.left,
                      label.bottom - label.top, flags);
    // The rectangles are read back so that the clip follows where the windows really stand, even
    // if a window did not take the size asked for.
    win::GetWindowRect(p->GetPromptHwnd(), &prompt);
    win::GetWindowRect(p->GetLabelHwnd(), &label);
    p->SetRects(prompt, label);
    p->ClipLabel();
}

void CloseGuideSteps(CApp* app, int first, int last) {
    // Both ends are included; slots without a step are skipped.
    for (int i = first; i <= last; ++i)
        if (CGuidePrompt* p = GuideSlot(app, i)) p->Close();
}

bool HoverGuideStep(CApp* app, int step, bool hot) {
    CGuidePrompt* p = GuideSlot(app, step);
    if (p == nullptr || !p->IsShown() || !p->IsPromptOpen() || !Alive(p->GetLabelHwnd())) return false;
    if (hot) {
        p->GetPromptWindow()->ShowWindow(true, false);
        p->ShowWindows();
        p->ClipLabel();
    } else {
        p->GetPromptWindow()->ShowWindow(false, false);
        // Hidden, not ended: Place shows the label again at the next hover, through ShowWindows.
        win::ShowWindow(p->GetLabelHwnd(), win::SW_HIDE);
    }
    return true;
}

void CGuidePrompt::Close() {
    // Does nothing unless both windows are alive, so closing a step that was never shown is
    // harmless. The pointers are not cleared here but in OnWindowEnded.
    if (!Alive(promptHwnd_) || !Alive(labelHwnd_)) return;
    prompt_->Close(1);
    label_->Close(1);
}
