/*
 * Connects one window with its tree of controls: window messages become control events, the tree
 * is laid out and painted, and the controls' notes go to the notifiers. Init must supply the
 * window handle first, as MessageHandler ignores everything without it. Mouse messages go to the
 * control found at the point, keys to focus_. The hot, pressed and focused controls, names, timers
 * and queued notes are raw pointers into the tree, so ReapObjects has to drop them before a
 * subtree is deleted. Layout is put off: NeedUpdate only marks it, and UpdateLayout does it, at
 * the latest when painting.
 */
#include "platform/toolkit/paint_manager.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "platform/toolkit/container.h"
#include "platform/toolkit/control.h"
#include "platform/toolkit/message_box_wnd.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/tooltip_wnd.h"
#include "platform/win32/clock.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"
#include "platform/win32/module.h"
#include "platform/win32/regions.h"
#include "platform/win32/text.h"

namespace dui {
namespace {

HINSTANCE g_instance = nullptr;
// Every program with windows answers its message boxes in a window of the toolkit,
// also those it shows before its first window (this file is in every such program).
[[maybe_unused]] const bool g_messageBoxesShown = (win::SetMessageBoxPresenter(&ShowMessageBox), true);
// Built on the first call, so it can be used from static initialisers in any order. All managers
// share this one path.
CDuiString& SharedResourcePath() {
    static CDuiString path;
    return path;
}

// Accepts the first control it is offered; the hit test itself is left to the walk, through the
// flags its callers pass.
CControlUI* FindByPointProc(CControlUI* c, LPVOID) { return c; }

CControlUI* FindByNameProc(CControlUI* c, LPVOID data) {
    return c->GetName() == *static_cast<const CDuiString*>(data) ? c : nullptr;
}

// Gathers instead of finding: the null result keeps the walk going, and the order of the walk
// becomes the Tab order.
CControlUI* FindTabStopProc(CControlUI* c, LPVOID data) {
    auto* list = static_cast<std::vector<CControlUI*>*>(data);
    if ((c->GetControlFlags() & UIFLAG_TABSTOP) && c->IsVisible() && c->IsEnabled() && c->IsKeyboardEnabled())
        list->push_back(c);
    return nullptr;
}

// Climbs the parent links, so it works only while they are intact. The root counts as part of its
// own tree; a null root or control gives false.
bool IsInTree(CControlUI* root, CControlUI* c) {
    for (CControlUI* p = c; p; p = p->GetParent())
        if (p == root) return true;
    return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
    defaultFont_.spec.name = L"微软雅黑";
    defaultFont_.spec.size = 12;
}

CPaintManagerUI::~CPaintManagerUI() {
    // Controls waiting for deletion still point to this manager, so they go first, while its lists
    // are intact.
    FreeDelayed();
    RemoveAllTimers();
    if (toolTip_) {
        if (toolTip_->GetHWND() && win::IsWindow(toolTip_->GetHWND())) win::DestroyWindow(toolTip_->GetHWND());
        delete toolTip_;
    }
    // The tree goes with its manager; controls then find no manager to report to.
    CControlUI* root = root_;
    // Cleared before the delete so that a destructor asking the manager meets no half-destroyed
    // tree.
    root_ = nullptr;
    focus_ = hot_ = click_ = rclick_ = nullptr;
    names_.clear();
    if (root) {
        root->SetManager(nullptr, nullptr, false);
        delete root;
    }
    RemoveAllFonts();
    if (defaultFont_.handle) win::DeleteObject(defaultFont_.handle);
}

void CPaintManagerUI::Init(HWND hWnd) {
    hwnd_ = hWnd;
    // An opacity set before the window existed takes effect here.
    if (opacity_ != 255 && hwnd_) SetTransparent(opacity_);
}

void CPaintManagerUI::NeedUpdate() {
    updateNeeded_ = true;
    Invalidate();
}

void CPaintManagerUI::Invalidate() {
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
    if (hwnd_) win::InvalidateRect(hwnd_, &rc, FALSE);
}

HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }
void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetResourceInstance() { return g_instance; }

// The folder keeps its last separator, so a file name can be added directly: "C:\app\demo.exe"
// gives "C:\app\". If the call fails, or no separator is found, the result is empty.
CDuiString CPaintManagerUI::GetInstancePath() {
    wchar_t buf[win::MAX_PATH * 4] = {};
    win::DWORD n = win::GetModuleFileNameW(static_cast<win::HMODULE>(g_instance), buf, sizeof buf / sizeof buf[0]);
    if (n == 0) return CDuiString();
    CDuiString path(buf, n);
    size_t slash = path.find_last_of(L"\\/");
    return slash == CDuiString::npos ? CDuiString() : path.substr(0, slash + 1);
}

CDuiString CPaintManagerUI::GetResourcePath() {
    if (SharedResourcePath().empty()) return GetInstancePath();
    return SharedResourcePath();
}

// A missing separator is added at the end. An empty path stays empty, which makes GetResourcePath
// return the program's folder again.
void CPaintManagerUI::SetResourcePath(const CDuiString& path) {
    SharedResourcePath() = path;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') SharedResourcePath() += L'\\';
}

// The manager's own path comes first, then the shared one, then the program's folder.
CDuiString CPaintManagerUI::GetResourcePathOf() const {
    return ownResourcePath_.empty() ? GetResourcePath() : ownResourcePath_;
}

SIZE CPaintManagerUI::GetInitSize() const { return initSize_; }

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    initSize_ = SIZE{cx, cy};
    // Resizes the window only until a tree is attached; later calls just record the size.
    if (!root_ && hwnd_) win::SetWindowPos(hwnd_, nullptr, 0, 0, cx, cy, win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
    roundCorner_ = SIZE{cx, cy};
    ApplyRoundRegion();
    Invalidate();
}

void CPaintManagerUI::ApplyRoundRegion() {
    if (!hwnd_ || roundCorner_.cx <= 0 || roundCorner_.cy <= 0) return;
    // Child windows keep their rectangular shape.
    if (win::GetWindowLongPtrW(hwnd_, win::GWL_STYLE) & win::WS_CHILD) return;
    RECT rc{};
    win::GetWindowRect(hwnd_, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    // The window's shape: rounded corners made of one rectangle per corner row.
    double a = std::min(roundCorner_.cx / 2.0, w / 2.0), b = std::min(roundCorner_.cy / 2.0, h / 2.0);
    int rows = static_cast<int>(b);
    // The middle part in full width. The radii are held to half the window, so rows cannot pass h
    // - rows.
    win::HRGN shape = win::CreateRectRgn(0, rows, w, h - rows);
    for (int y = 0; y < rows; ++y) {
        // Each row is sampled at its middle. For a 10 by 10 corner a = b = 5: row 0 has dy = 0.9,
        // hence dx = int(5 - 5 * 0.436 + 0.5) = 3, and row 4 has dy = 0.1 and dx = 0.
        double dy = (b - y - 0.5) / b;
        int dx = static_cast<int>(a - a * std::sqrt(std::max(0.0, 1.0 - dy * dy)) + 0.5);
        win::HRGN top = win::CreateRectRgn(dx, y, w - dx, y + 1);
        win::HRGN bottom = win::CreateRectRgn(dx, h - 1 - y, w - dx, h - y);
        win::CombineRgn(shape, shape, top, win::RGN_OR);
        win::CombineRgn(shape, shape, bottom, win::RGN_OR);
        win::DeleteObject(top);
        win::DeleteObject(bottom);
    }
    // After a successful call the system owns the region, so it must not be deleted or used here.
    win::SetWindowRgn(hwnd_, shape, TRUE);
}

void CPaintManagerUI::SetMinInfo(int cx, int cy) { minInfo_ = SIZE{std::max(0, cx), std::max(0, cy)}; }
void CPaintManagerUI::SetMaxInfo(int cx, int cy) { maxInfo_ = SIZE{std::max(0, cx), std::max(0, cy)}; }

void CPaintManagerUI::SetTransparent(int opacity) {
    // Held to 0..255 and stored even without a window, so that Init can apply it later.
    opacity_ = std::max(0, std::min(255, opacity));
    if (!hwnd_ || !win::IsWindow(hwnd_)) return;
    win::LONG_PTR ex = win::GetWindowLongPtrW(hwnd_, win::GWL_EXSTYLE);
    if (win::GetWindowLongPtrW(hwnd_, win::GWL_STYLE) & win::WS_CHILD) return;
    // The layered style has to be on before the alpha value can be set.
    if (!(ex & win::WS_EX_LAYERED)) win::SetWindowLongPtrW(hwnd_, win::GWL_EXSTYLE, ex | win::WS_EX_LAYERED);
    win::SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(opacity_), win::LWA_ALPHA);
}

// The index returned is the one GetFont and GetFontSpec take; it holds until RemoveAllFonts. The
// GDI font is made only when GetFont first asks for it.
int CPaintManagerUI::AddFont(const CDuiString& name, int size, bool bold, bool underline, bool italic) {
    Font f;
    f.spec = FontSpec{name, size, bold, underline, italic};
    fonts_.push_back(f);
    return static_cast<int>(fonts_.size()) - 1;
}

void CPaintManagerUI::SetDefaultFont(const CDuiString& name, int size, bool bold, bool underline, bool italic) {
    // An HFONT that GetFont returned earlier for the default font is no longer valid after this.
    if (defaultFont_.handle) win::DeleteObject(defaultFont_.handle);
    defaultFont_ = Font{};
    defaultFont_.spec = FontSpec{name, size, bold, underline, italic};
}

win::HFONT CPaintManagerUI::MakeFont(Font& font) {
    if (font.handle) return font.handle;
    win::LOGFONTW lf{};
    // A negative height asks GDI for the character height and not the cell height, so size 12
    // becomes -12. The clamp keeps out 0, which would mean a default size.
    lf.lfHeight = -std::clamp(font.spec.size, 1, kMaxFontSize);
    lf.lfWeight = font.spec.bold ? win::FW_BOLD : win::FW_NORMAL;
    lf.lfItalic = font.spec.italic ? 1 : 0;
    lf.lfUnderline = font.spec.underline ? 1 : 0;
    lf.lfCharSet = win::DEFAULT_CHARSET;
    // The installed family that drawing uses, so that GDI measurements agree with it.
    const std::wstring wide = ResolveFontFace(font.spec.name);
    // Longer names are cut to leave room for the closing zero.
    size_t n = std::min(wide.size(), static_cast<size_t>(win::LF_FACESIZE - 1));
    std::copy(wide.begin(), wide.begin() + static_cast<long>(n), lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    font.handle = win::CreateFontIndirectW(&lf);
    return font.handle;
}

win::HFONT CPaintManagerUI::GetFont(int index) {
    // Every index outside the list, -1 included, means the default font.
    if (index < 0 || index >= static_cast<int>(fonts_.size())) return MakeFont(defaultFont_);
    return MakeFont(fonts_[static_cast<size_t>(index)]);
}

FontSpec CPaintManagerUI::GetFontSpec(int index) const {
    if (index < 0 || index >= static_cast<int>(fonts_.size())) return defaultFont_.spec;
    return fonts_[static_cast<size_t>(index)].spec;
}

void CPaintManagerUI::RemoveAllFonts() {
    for (Font& f : fonts_)
        if (f.handle) win::DeleteObject(f.handle);
    fonts_.clear();
}

void CPaintManagerUI::AddDefaultAttributeList(const CDuiString& controlName, const CDuiString& list) {
    // Control names are folded, so their case does not matter. A second list for the same name
    // replaces the first.
    defaults_[win::FoldCase(controlName)] = list;
}

CDuiString CPaintManagerUI::GetDefaultAttributeList(const CDuiString& controlName) const {
    auto it = defaults_.find(win::FoldCase(controlName));
    return it == defaults_.end() ? CDuiString() : it->second;
}

std::shared_ptr<const TImageInfo> CPaintManagerUI::GetImage(const CDuiString& name) { return GetImageEx(name); }

std::shared_ptr<const TImageInfo> CPaintManagerUI::GetImageEx(const CDuiString& name, const CDuiString& type,
                                                             DWORD mask) {
    return CImageCache::Get(name, type, mask, GetResourcePathOf(), GetResourceInstance());
}

// The manager takes the tree over and deletes it in its destructor or when another root replaces
// it. Attaching the same root again deletes nothing, but forces a new layout and another
// "windowinit".
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (!root) return false;
    if (root_ && root_ != root) {
        CControlUI* old = root_;
        root_ = nullptr;
        // The stored pointers and names lead into the old tree, so they are cleared before it is
        // deleted.
        focus_ = hot_ = click_ = rclick_ = nullptr;
        names_.clear();
        delete old;
    }
    root_ = root;
    updateNeeded_ = true;
    firstLayout_ = true;
    return InitControls(root, nullptr);
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (!control) return false;
    // With no parent given, the control keeps the one it has.
    control->SetManager(this, parent ? parent : control->GetParent(), true);
    // Register every name of the subtree.
    struct Ctx {
        CPaintManagerUI* self;
    } ctx{this};
    control->FindControl(
        [](CControlUI* c, LPVOID data) -> CControlUI* {
            auto* self = static_cast<Ctx*>(data)->self;
            CDuiString n = c->GetName();
            if (!n.empty()) {
                // Controls may share a name, so only the exact pair of name and control counts as
                // known. That lets InitControls run again over the same subtree without doubling
                // its entries.
                bool known = false;
                auto range = self->names_.equal_range(n);
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second == c) known = true;
                if (!known) self->names_.emplace(n, c);
            }
            return nullptr;
        },
        &ctx, UIFIND_ALL);
    return true;
}

// Drops every pointer the manager holds into a subtree that is about to go. It must run while the
// parent links still lead up to control, since IsInTree follows them. The focus is cleared without
// a kill-focus event.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
    if (!control) return;
    auto inSubtree = [control](CControlUI* c) { return c && IsInTree(control, c); };
    if (inSubtree(focus_)) {
        CControlUI* f = focus_;
        focus_ = nullptr;
        (void)f;
    }
    // The target of a focus change still in progress may be in this subtree too; SetFocus then
    // goes on with no target.
    if (inSubtree(moveTarget_)) moveTarget_ = nullptr;
    if (inSubtree(hot_)) hot_ = nullptr;
    if (inSubtree(click_)) click_ = nullptr;
    if (inSubtree(rclick_)) rclick_ = nullptr;
    for (auto it = names_.begin(); it != names_.end();) {
        if (inSubtree(it->second)) it = names_.erase(it);
        else ++it;
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (inSubtree(it->control)) {
            if (hwnd_) win::KillTimer(hwnd_, it->nativeId);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // Notes still waiting are dropped, as they would reach the notifiers with a deleted sender.
    for (auto it = asyncNotify_.begin(); it != asyncNotify_.end();) {
        if (inSubtree(it->pSender)) it = asyncNotify_.erase(it);
        else ++it;
    }
}

// Takes the control for deletion once the current message is done, so a control can be removed
// from inside its own event. When it returns false, nothing was queued and the control still
// belongs to the caller.
bool CPaintManagerUI::AddDelayedCleanup(CControlUI* control) {
    if (!control || !hwnd_ || !win::IsWindow(hwnd_)) return false;
    // One posted message serves all controls queued before it arrives. The control is queued only
    // after the post worked, or nothing would come to free it.
    if (!cleanupPosted_) cleanupPosted_ = win::PostMessageW(hwnd_, WM_DUI_CLEANUP, 0, 0) != 0;
    if (!cleanupPosted_) return false;
    control->SetManager(this, nullptr, false);
    delayed_.push_back(control);
    return true;
}

void CPaintManagerUI::FreeDelayed() {
    // Reset before the deletes, so that a destructor that queues another control posts a new
    // message for it.
    cleanupPosted_ = false;
    // A destructor may remove more controls: those wait for the next round.
    std::vector<CControlUI*> list;
    list.swap(delayed_);
    for (CControlUI* c : list) delete c;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!root_) return nullptr;
    return root_->FindControl(FindByPointProc, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindControl(const CDuiString& name) const {
    auto it = names_.find(name);
    // The map answers without walking the tree.
    if (it != names_.end()) return it->second;
    if (!root_) return nullptr;
    // Controls renamed after they were added are still found by a walk.
    CDuiString n = name;
    return root_->FindControl(FindByNameProc, &n, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const {
    // A null parent means the whole tree.
    if (!parent) parent = root_;
    if (!parent) return nullptr;
    return parent->FindControl(FindByPointProc, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const CDuiString& name) const {
    if (!parent) parent = root_;
    if (!parent) return nullptr;
    CDuiString n = name;
    return parent->FindControl(FindByNameProc, &n, UIFIND_ALL);
}

SIZE CPaintManagerUI::GetClientSize() const {
    RECT rc{0, 0, 0, 0};
    if (hwnd_) win::GetClientRect(hwnd_, &rc);
    else if (root_) rc = root_->GetPos();
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CPaintManagerUI::UpdateLayout() {
    if (!root_) return;
    RECT rc{0, 0, 0, 0};
    if (hwnd_) win::GetClientRect(hwnd_, &rc);
    else rc = RECT{0, 0, initSize_.cx, initSize_.cy};
    // With no area yet, the marks stay set and the layout is done once there is one.
    if (IsRectEmptyUI(rc)) return;
    bool sizeChanged = !(rc == root_->GetPos());
    if (updateNeeded_ || sizeChanged || root_->IsUpdateNeeded()) {
        // Cleared before the layout runs, so a request made during it is kept for the next round.
        updateNeeded_ = false;
        CUiLock lock;
        root_->SetPosInternal(rc, false);
    }
    if (firstLayout_) {
        // Cleared before the note goes out, so a handler that causes another layout does not raise
        // "windowinit" again. The note comes after the layout, when the controls have their
        // positions.
        firstLayout_ = false;
        SendNotify(root_, L"windowinit", 0, 0, false);
    }
}

void CPaintManagerUI::Render(CCanvas& canvas, const RECT& rcPaint) {
    UpdateLayout();
    if (!root_) return;
    CUiLock lock;
    SIZE client = GetClientSize();
    // A window without per-pixel alpha is shaped by its region (ApplyRoundRegion) and shows
    // every pixel inside it opaque: a smoothed clip would leave the half-covered pixels along
    // the arc inside the region, where they show as dark specks.
    const bool perPixel = !hwnd_ || (win::GetWindowLongPtrW(hwnd_, win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
    bool round = roundCorner_.cx > 0 && roundCorner_.cy > 0 && perPixel;
    if (round) canvas.PushRoundClip({0, 0, client.cx, client.cy}, roundCorner_.cx, roundCorner_.cy);
    root_->DoPaint(canvas, rcPaint);
    if (round) canvas.Pop();
}

void CPaintManagerUI::PaintWindow() {
    win::PAINTSTRUCT ps{};
    win::HDC dc = win::BeginPaint(hwnd_, &ps);
    if (!dc) return;
    UpdateLayout();
    cairo_t* cr = win::CreateCairoForDC(dc);
    if (cr) {
        SIZE client = GetClientSize();
        RECT paint = ps.rcPaint;
        // An empty update rectangle is taken as the whole client area.
        if (IsRectEmptyUI(paint)) paint = RECT{0, 0, client.cx, client.cy};
        {
            // The inner block ends the canvas before EndPaint gives back the DC it draws on.
            CCanvas canvas(cr, client.cx, client.cy);
            cairo_save(cr);
            cairo_rectangle(cr, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top);
            // Wipes the area to transparent so that old pixels do not show through translucent
            // ones. The save and restore around it bring back the normal drawing operator.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_fill(cr);
            cairo_restore(cr);
            canvas.PushClip({paint.left, paint.top, paint.right, paint.bottom});
            Render(canvas, paint);
            canvas.Pop();
        }
    }
    win::EndPaint(hwnd_, &ps);
}

// Moves the focus in a fixed order: the kill-focus event and "killfocus" for the old control, then
// the set-focus event and "setfocus" for the new one. Handlers may call back in here, delete
// controls or hide the target, so the state is checked again after each step of the old control.
void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_) return;
    // A disabled control takes neither the focus nor, so, the keys.
    if (control && !control->IsEnabled()) return;
    // The window takes the system focus only if neither it nor one of its child windows has it,
    // which leaves a native child's focus alone.
    if (control && hwnd_ && win::GetFocus() != hwnd_ && !win::IsChild(hwnd_, win::GetFocus())) win::SetFocus(hwnd_);
    if (moving_) {
        // A handler of the old control's notes: a control it focuses takes the place of the one the
        // move was for; clearing the focus is what the move does to the old control anyway.
        if (control) moveTarget_ = control;
        return;
    }
    CControlUI* old = focus_;
    if (old) {
        // The new focus is set once the old control's notes ran, so that handlers that clear the
        // focus on "editkillfocus" (as forms do) leave the move alone.
        focus_ = nullptr;
        moving_ = true;
        // Kept in a member and not only in the local variable, because a nested SetFocus may
        // replace it and ReapObjects may clear it while the handlers run.
        moveTarget_ = control;
        TEventUI ev;
        ev.Type = UIEVENT_KILLFOCUS;
        ev.pSender = control;
        ev.dwTimestamp = win::GetTickCount();
        // Ending an edit raises notes whose handlers may delete the control.
        std::weak_ptr<void> alive = old->GetLifeToken();
        old->Event(ev);
        if (!alive.expired() && (IsInTree(root_, old) || !root_)) SendNotify(old, L"killfocus");
        moving_ = false;
        // Reads back what the handlers made of the target.
        control = moveTarget_;
        moveTarget_ = nullptr;
        // A handler may also have taken the target out of the tree, hidden or disabled it.
        if (control && ((root_ && !IsInTree(root_, control)) || !control->IsVisible() || !control->IsEnabled()))
            control = nullptr;
        // Nested calls leave focus_ null during the move, so this is the end of a move that has no
        // target left.
        if (control == focus_) return;
    }
    focus_ = control;
    if (!control) return;
    TEventUI ev;
    ev.Type = UIEVENT_SETFOCUS;
    ev.pSender = control;
    ev.dwTimestamp = win::GetTickCount();
    control->Event(ev);
    // A notification handler may have moved the focus already.
    if (focus_ == control) SendNotify(control, L"setfocus");
}

void CPaintManagerUI::ShowFocusCues() {
    if (focusCues_) return;
    focusCues_ = true;
    if (focus_) focus_->Invalidate();
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
    if (!root_) return false;
    std::vector<CControlUI*> stops;
    root_->FindControl(FindTabStopProc, &stops, UIFIND_VISIBLE | UIFIND_ENABLED);
    if (stops.empty()) return false;
    ShowFocusCues();
    auto it = std::find(stops.begin(), stops.end(), focus_);
    size_t i;
    // With the focus outside the list, Tab starts at the first stop and the way back at the last.
    if (it == stops.end()) i = forward ? 0 : stops.size() - 1;
    else {
        size_t cur = static_cast<size_t>(it - stops.begin());
        // Wraps at both ends. With three stops, forward from 2 gives 3 % 3 = 0 and back from 0
        // gives (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned value from falling
        // below zero.
        i = forward ? (cur + 1) % stops.size() : (cur + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[i]);
    return true;
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
    if (!control || !hwnd_) return false;
    for (Timer& t : timers_) {
        if (t.control == control && t.localId == id) {
            // Setting a timer that already runs only changes its period; there is one entry for
            // each control and id.
            t.elapse = elapse;
            return win::SetTimer(hwnd_, t.nativeId, elapse, nullptr) != 0;
        }
    }
    // Every timer gets a native id of its own, so two controls may both use id 1. WM_TIMER turns
    // it back into the control and its local id.
    Timer t{control, id, nextTimerId_++, elapse};
    if (!win::SetTimer(hwnd_, t.nativeId, elapse, nullptr)) return false;
    timers_.push_back(t);
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->control == control && it->localId == id) {
            if (hwnd_) win::KillTimer(hwnd_, it->nativeId);
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control) {
            if (hwnd_) win::KillTimer(hwnd_, it->nativeId);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::RemoveAllTimers() {
    for (Timer& t : timers_)
        if (hwnd_ && win::IsWindow(hwnd_)) win::KillTimer(hwnd_, t.nativeId);
    timers_.clear();
}

void CPaintManagerUI::SetCapture() {
    // Keeps mouse messages coming while the pointer is dragged out of the window.
    if (hwnd_) win::SetCapture(hwnd_);
    captured_ = true;
}

void CPaintManagerUI::ReleaseCapture() {
    // Releases only a capture that was taken here, so that of another window is left alone.
    if (captured_) win::ReleaseCapture();
    captured_ = false;
}


// Sends a note at once, or queues it and posts one message that delivers the whole queue later.
// The mouse point is overwritten with the last known one; the time is filled in only when it is 0.
void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    msg.ptMouse = lastMouse_;
    if (msg.dwTimestamp == 0) msg.dwTimestamp = win::GetTickCount();
    if (async) {
        asyncNotify_.push_back(msg);
        // While a message is on its way, further notes just join the queue.
        if (hwnd_ && !asyncPosted_) {
            asyncPosted_ = win::PostMessageW(hwnd_, WM_DUI_ASYNCNOTIFY, 0, 0) != 0;
        }
        return;
    }
    Deliver(msg);
}

void CPaintManagerUI::Deliver(TNotifyUI& msg) {
    // A copy: a handler may remove a notifier while the list is walked.
    std::vector<INotifyUI*> notifiers = notifiers_;
    for (INotifyUI* n : notifiers) {
        // A notifier that an earlier handler removed may already be deleted, so the live list is
        // asked before each call.
        if (std::find(notifiers_.begin(), notifiers_.end(), n) == notifiers_.end()) continue;
        n->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* control, const CDuiString& type, WPARAM wParam, LPARAM lParam,
                                 bool async) {
    TNotifyUI msg;
    msg.pSender = control;
    msg.sType = type;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::FlushAsyncNotify() {
    // Reset first, so that a note queued by a handler can post a new message of its own.
    asyncPosted_ = false;
    while (!asyncNotify_.empty()) {
        TNotifyUI msg = asyncNotify_.front();
        // Taken off before delivery, because the handler may add notes, or delete controls and so
        // shorten the queue.
        asyncNotify_.pop_front();
        Deliver(msg);
    }
}

namespace {

template <class T>
bool AddOnce(std::vector<T*>& list, T* item) {
    // Null and repeated entries are refused, so a listener is called once for each message.
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <class T>
bool RemoveFrom(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Runs the filters (on a copy: one may remove itself); true when one handled the message.
bool RunFilters(const std::vector<IMessageFilterUI*>& list, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    std::vector<IMessageFilterUI*> filters = list;
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
        // The first filter that handles the message ends the round; lRes is written only then.
        if (handled) {
            lRes = r;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) { return AddOnce(notifiers_, notifier); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return RemoveFrom(notifiers_, notifier); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return AddOnce(preFilters_, filter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return RemoveFrom(preFilters_, filter); }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return AddOnce(filters_, filter); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return RemoveFrom(filters_, filter); }

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    return RunFilters(preFilters_, uMsg, wParam, lParam, lRes);
}

WORD CPaintManagerUI::KeyStateNow() {
    WORD s = 0;
    // The high bit says that the key is down; the low bit of GetKeyState is only the toggle state.
    if (win::GetKeyState(win::VK_SHIFT) & 0x8000) s |= UISTATE_MK_SHIFT;
    if (win::GetKeyState(win::VK_CONTROL) & 0x8000) s |= UISTATE_MK_CONTROL;
    if (win::GetKeyState(win::VK_MENU) & 0x8000) s |= UISTATE_MK_ALT;
    return s;
}

void CPaintManagerUI::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam,
                                wchar_t key, WORD keyState) {
    // A null control is simply skipped.
    if (!control) return;
    TEventUI ev;
    ev.Type = type;
    ev.pSender = control;
    ev.dwTimestamp = win::GetTickCount();
    ev.ptMouse = pt;
    ev.wParam = wParam;
    ev.lParam = lParam;
    ev.chKey = key;
    ev.wKeyState = keyState;
    control->Event(ev);
}

void CPaintManagerUI::HideToolTip() {
    // Stops a tooltip that is still waiting as well as one already shown.
    if (hwnd_) win::KillTimer(hwnd_, kToolTipTimerId);
    if (toolTip_) toolTip_->Hide();
}

CDuiString CPaintManagerUI::GetShownToolTip() const {
    return toolTip_ && toolTip_->IsShown() ? toolTip_->GetText() : CDuiString();
}

void CPaintManagerUI::UpdateHot(POINT pt, WORD keyState) {
    CControlUI* now = FindControl(pt);
    if (now == hot_) return;
    CControlUI* old = hot_;
    // Set before the events, so that their handlers see the new state and ReapObjects can still
    // clear it.
    hot_ = now;
    // Has to come before SetTimer, since both use the same timer id and the new delay would be
    // stopped again.
    HideToolTip();
    if (now && !now->GetToolTip().empty() && hwnd_) win::SetTimer(hwnd_, kToolTipTimerId, kToolTipDelay, nullptr);
    if (old) SendEvent(old, UIEVENT_MOUSELEAVE, pt, 0, kPointerEvent, 0, keyState);
    // The leave handler may have deleted the new control or changed what is hot, so it is entered
    // only if it is still the hot one.
    if (hot_ == now && now) SendEvent(now, UIEVENT_MOUSEENTER, pt, 0, kPointerEvent, 0, keyState);
}

CDuiString CPaintManagerUI::GetCurrentToolTip() const { return hot_ ? hot_->GetToolTip() : CDuiString(); }

// Returns true when the message is finished and lRes holds its result. False lets the window's
// further handling go on, which is the case for mouse buttons, moves and keys even after a control
// got its event. Filters run first and can keep a message from the controls.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!hwnd_) return false;
    if (RunFilters(filters_, uMsg, wParam, lParam, lRes)) return true;
    // Useful only for messages that carry a point in lParam; for the wheel that point is in screen
    // coordinates and is converted below.
    POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    WORD keys = static_cast<WORD>(wParam & 0xFFFF);
    switch (uMsg) {
        case WM_DUI_ASYNCNOTIFY:
            FlushAsyncNotify();
            lRes = 0;
            return true;
        case WM_DUI_CLEANUP:
            FreeDelayed();
            lRes = 0;
            return true;
        case win::WM_PAINT:
            PaintWindow();
            lRes = 0;
            return true;
        case win::WM_ERASEBKGND:
            // Reports the background as erased, because PaintWindow clears the area itself; a
            // separate erase would flicker.
            lRes = 1;
            return true;
        case win::WM_SIZE:
            ApplyRoundRegion();
            if (root_) {
                root_->NeedUpdate();
                updateNeeded_ = true;
                Invalidate();
            }
            return false;
        case win::WM_TIMER:
            if (wParam == kToolTipTimerId) {
                // System timers repeat, so this one is stopped at its first tick.
                win::KillTimer(hwnd_, kToolTipTimerId);
                if (hot_ && !hot_->GetToolTip().empty()) {
                    if (!toolTip_) toolTip_ = new CToolTipWnd;
                    // 20 pixels below the pointer: from (100, 50) the tip goes to (100, 70), then
                    // to screen coordinates.
                    POINT at{lastMouse_.x, lastMouse_.y + 20};
                    win::ClientToScreen(hwnd_, &at);
                    toolTip_->Show(hwnd_, hot_->GetToolTip(), at, GetFontSpec(-1));
                }
                lRes = 0;
                return true;
            }
            for (const Timer& t : timers_) {
                if (t.nativeId == wParam) {
                    TEventUI ev;
                    ev.Type = UIEVENT_TIMER;
                    ev.pSender = t.control;
                    ev.dwTimestamp = win::GetTickCount();
                    ev.wParam = t.localId;
                    ev.lParam = 0;
                    // The handler may add or stop timers and so upset the list being walked; that
                    // is why the function returns directly after the event.
                    t.control->Event(ev);
                    lRes = 0;
                    return true;
                }
            }
            return false;
        case win::WM_MOUSEMOVE: {
            lastMouse_ = pt;
            // The system reports one leave for each request, so tracking is asked for again after
            // every WM_MOUSELEAVE.
            if (!mouseTracking_) {
                // Leaving the window is the only way out of its controls that no move inside reports.
                win::TRACKMOUSEEVENT track{sizeof(win::TRACKMOUSEEVENT), win::TME_LEAVE, hwnd_, 0};
                mouseTracking_ = win::TrackMouseEvent(&track) != FALSE;
            }
            UpdateHot(pt, keys);
            // While the left button is held, moves go to the pressed control even outside its
            // area, which is what dragging needs.
            CControlUI* target = click_ ? click_ : hot_;
            if (target) SendEvent(target, UIEVENT_MOUSEMOVE, pt, wParam, lParam, 0, keys);
            return false;
        }
        case win::WM_MOUSELEAVE:
            mouseTracking_ = false;
            HideToolTip();
            if (hot_) {
                CControlUI* old = hot_;
                // Cleared before the event, so a handler that looks for the hot control finds
                // none.
                hot_ = nullptr;
                SendEvent(old, UIEVENT_MOUSELEAVE, lastMouse_, 0, kPointerEvent);
            }
            return false;
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK: {
            lastMouse_ = pt;
            HideToolTip();
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            // Set before the focus moves: if a handler of that move deletes the control,
            // ReapObjects clears click_ and the test below ends the press.
            click_ = c;
            if (uMsg == win::WM_LBUTTONDOWN) c->SetFocus();
            if (click_ != c) return false;
            SetCapture();
            SendEvent(c, uMsg == win::WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, wParam, lParam,
                      0, keys);
            return false;
        }
        case win::WM_LBUTTONUP: {
            lastMouse_ = pt;
            ReleaseCapture();
            CControlUI* c = click_;
            // The press is over before the event goes out, so a handler that opens a modal box
            // leaves no pressed control behind.
            click_ = nullptr;
            // The release goes to the control that was pressed, wherever the pointer is now.
            if (c) SendEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam, 0, keys);
            return false;
        }
        case win::WM_RBUTTONDOWN: {
            lastMouse_ = pt;
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            c->SetFocus();
            rclick_ = c;
            SendEvent(c, UIEVENT_RBUTTONDOWN, pt, wParam, lParam, 0, keys);
            return false;
        }
        case win::WM_RBUTTONUP: {
            lastMouse_ = pt;
            CControlUI* c = FindControl(pt);
            rclick_ = nullptr;
            if (!c || c->GetManager() != this) return false;
            // The menu event goes to the control under the pointer at the release, which need not
            // be the one the press began on.
            SendEvent(c, UIEVENT_CONTEXTMENU, pt, 0, lParam, 0, keys);
            return false;
        }
        case win::WM_MOUSEWHEEL: {
            POINT client = pt;
            win::ScreenToClient(hwnd_, &client);
            CControlUI* c = FindControl(client);
            if (!c) return false;
            // The wheel goes to the control under the pointer, not to the focused one.
            SendEvent(c, UIEVENT_SCROLLWHEEL, client, wParam, lParam, 0, KeyStateNow());
            // The content moved under a pointer that stayed: what it is over now is
            // hot, and a tooltip names that, not what scrolled away.
            if (client.x == lastMouse_.x && client.y == lastMouse_.y) {
                // Positions changed by the scrolling must be in place before the hit test in
                // UpdateHot.
                UpdateLayout();
                UpdateHot(client, KeyStateNow());
            }
            lRes = 0;
            return true;
        }
        case win::WM_KEYDOWN:
        case win::WM_SYSKEYDOWN:
            // With no focused control, keys raise no event. Key events carry the last mouse
            // position as their point.
            if (focus_) {
                SendEvent(focus_, uMsg == win::WM_KEYDOWN ? UIEVENT_KEYDOWN : UIEVENT_SYSKEY, lastMouse_, wParam,
                          lParam, static_cast<wchar_t>(wParam), KeyStateNow());
            }
            return false;
        case win::WM_KEYUP:
            if (focus_)
                SendEvent(focus_, UIEVENT_KEYUP, lastMouse_, wParam, lParam, static_cast<wchar_t>(wParam),
                          KeyStateNow());
            return false;
        case win::WM_CHAR:
            if (focus_)
                SendEvent(focus_, UIEVENT_CHAR, lastMouse_, wParam, lParam, static_cast<wchar_t>(wParam),
                          KeyStateNow());
            return false;
        case win::WM_CAPTURECHANGED:
            // The capture is already gone here, so a later ReleaseCapture must not take it from
            // its new holder.
            captured_ = false;
            return false;
        case win::WM_DESTROY:
            // Timers are stopped while the window handle is still valid.
            RemoveAllTimers();
            HideToolTip();
            return false;
        default:
            break;
    }
    return false;
}

void CPaintManagerUI::MessageLoop() {
    win::MSG msg{};
    // Ends on WM_QUIT, where the result is 0, and also on an error, where it is -1.
    while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A true result would mean that the message is done and must not be dispatched.
        if (!TranslateMessage(&msg)) {
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
    }
}

// Claims no message, so MessageLoop dispatches every one.
bool CPaintManagerUI::TranslateMessage(const win::MSG*) { return false; }

}  // namespace dui
