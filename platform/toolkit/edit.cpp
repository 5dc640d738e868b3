/*
 * Implements a single-line text field with two forms: drawn in its window's control tree while
 * idle, and covered by a native child window while edited. Focus or a click leads to StartEdit,
 * which creates the child; EditProc hands that window's messages to the CEditUI kept in its user
 * data, whose handlers change buffer_ and call Refresh to scroll, repaint and restart the caret.
 * Both forms draw through PaintContent. EndEdit hides the child and posts its close, so closing_
 * tracks the handle until the window is gone. Handlers of notes may delete the field, so code
 * after a note must not touch members unless the life token still holds.
 */
#include "platform/toolkit/edit.h"

#include <algorithm>
#include <cairo.h>

#include "platform/toolkit/clipboard_text.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/input.h"

namespace dui {
namespace {

const wchar_t kEditClass[] = L"DuiNativeEdit";
constexpr UINT_PTR kBlinkTimer = 1;

// A field has no menu of its own: a right click in it while it is edited is its
// window's, as the window gets it over the field when the field is not edited (the
// box, whose row is its caption, opens its user panel from anywhere on it). A quick
// second click is one more click there.
void PassRightClick(HWND edit, HWND window, UINT msg, WPARAM keys, LPARAM lParam) {
    POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ClientToScreen(edit, &pt);
    const bool down = msg != win::WM_RBUTTONUP;
    // Repeats what the system does before it delivers a mouse message. A result other than
    // HTCLIENT, such as HTCAPTION, calls for the non-client message with the hit code in wParam
    // and screen coordinates; a client hit gets the key flags and the window's own client
    // coordinates.
    const LRESULT hit = win::SendMessageW(window, win::WM_NCHITTEST, 0, win::MAKELPARAM(pt.x, pt.y));
    if (hit != win::HTCLIENT) {
        win::SendMessageW(window, down ? win::WM_NCRBUTTONDOWN : win::WM_NCRBUTTONUP, static_cast<WPARAM>(hit),
                          win::MAKELPARAM(pt.x, pt.y));
        return;
    }
    win::ScreenToClient(window, &pt);
    win::SendMessageW(window, down ? win::WM_RBUTTONDOWN : win::WM_RBUTTONUP, keys, win::MAKELPARAM(pt.x, pt.y));
}

// The CEditUI arrives with WM_NCCREATE as the last argument of CreateWindowExW and is kept in the
// user data. Messages that find no pointer there, before that or after the destructor or
// WM_NCDESTROY cleared it, get the default handling, so a deleted field is not reached.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_NCCREATE) {
        auto* cs = reinterpret_cast<win::CREATESTRUCTW*>(lParam);
        win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(cs->lpCreateParams));
        return TRUE;
    }
    auto* owner = reinterpret_cast<CEditUI*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    if (!owner) return win::DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case win::WM_PAINT: {
            win::PAINTSTRUCT ps{};
            win::HDC dc = win::BeginPaint(hwnd, &ps);
            if (dc) owner->PaintNative(dc, ps.rcPaint);
            // Ends the paint even without a DC: BeginPaint has validated the update region, and
            // the two calls belong together.
            win::EndPaint(hwnd, &ps);
            return 0;
        }
        case win::WM_ERASEBKGND:
            // Reports the background as erased, because PaintNative clears and fills the area
            // itself; erasing separately would flicker.
            return 1;
        case win::WM_TIMER:
            if (wParam == kBlinkTimer) owner->OnCaretBlink();
            return 0;
        case win::WM_KEYDOWN:
            // Escape is the window's (a dialog closes on it), as it is for a focus
            // without a native window: it goes on to the window the field is in.
            if (wParam == win::VK_ESCAPE && owner->GetManager() && owner->GetManager()->GetPaintWindow())
                return win::SendMessageW(owner->GetManager()->GetPaintWindow(), msg, wParam, lParam);
            // The field may be gone when this returns, as a key can send a note whose handler
            // deletes it. Nothing after the call may use owner.
            owner->OnNativeKey(static_cast<UINT>(wParam));
            return 0;
        case win::WM_CHAR:
            owner->OnNativeChar(static_cast<wchar_t>(wParam));
            return 0;
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONUP:
        case win::WM_LBUTTONDBLCLK:
        case win::WM_MOUSEMOVE:
            owner->OnNativeMouse(msg, POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
            return 0;
        case win::WM_RBUTTONDOWN:
        case win::WM_RBUTTONDBLCLK:
        case win::WM_RBUTTONUP:
            if (owner->GetManager() && owner->GetManager()->GetPaintWindow())
                PassRightClick(hwnd, owner->GetManager()->GetPaintWindow(), msg, wParam, lParam);
            return 0;
        case win::WM_KILLFOCUS:
            owner->OnNativeFocusLost();
            return 0;
        case win::WM_CLOSE:
            // Second half of EndEdit, which posts WM_CLOSE. Destroying the window brings
            // WM_NCDESTROY, and with it the "windowdestroy" note.
            win::DestroyWindow(hwnd);
            return 0;
        case win::WM_NCDESTROY:
            // Cleared before the call, since the note sent by OnNativeDestroyed may delete the
            // field and this handle must not lead back to it.
            win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, 0);
            owner->OnNativeDestroyed(hwnd);
            return 0;
        default:
            break;
    }
    return win::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs at each StartEdit but registers once. done takes the result of the call, so a failed
// registration is tried again at the next edit.
void RegisterEditClass() {
    static bool done = false;
    if (done) return;
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style the window gets no double-click messages, and a double click could not
    // select the whole text.
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = EditProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.lpszClassName = kEditClass;
    done = win::RegisterClassExW(&wc) != 0;
}

// The high bit of GetKeyState tells that the key is held; the low bit is the toggle state and is
// masked off.
bool KeyDown(UINT vk) { return (win::GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

// A COLORREF has red in its lowest byte, the toolkit's colours have blue there and alpha on top.
// Pure red, 0x000000FF, becomes 0xFFFF0000; the result is opaque.
DWORD FromColorRef(win::COLORREF c) {
    return 0xFF000000u | (static_cast<DWORD>(win::GetRValue(c)) << 16) | (static_cast<DWORD>(win::GetGValue(c)) << 8) |
           win::GetBValue(c);
}

// Drops the alpha: 0x80FF8000 becomes 0x000080FF. Going there and back through FromColorRef
// therefore does not restore a translucent colour.
win::COLORREF ToColorRef(DWORD argb) {
    return win::RGB(static_cast<BYTE>((argb >> 16) & 0xFF), static_cast<BYTE>((argb >> 8) & 0xFF),
                    static_cast<BYTE>(argb & 0xFF));
}

}  // namespace

CEditUI::CEditUI() {
    textStyle_ = kTextVCenter | kTextSingleLine;
    textPadding_ = RECT{4, 3, 4, 3};
    bkColor_ = 0xFFFFFFFF;
}

// Destroys the window being edited and those whose posted close has not run yet. The user data is
// cleared first, so the messages DestroyWindow sends cannot call into a field that is half
// destroyed; no "windowdestroy" note is sent on this path.
CEditUI::~CEditUI() {
    std::vector<HWND> windows = closing_;
    windows.push_back(native_);
    for (HWND h : windows) {
        if (h && win::IsWindow(h)) {
            win::SetWindowLongPtrW(h, win::GWLP_USERDATA, 0);
            win::DestroyWindow(h);
        }
    }
}

const wchar_t* CEditUI::GetClass() const { return L"EditUI"; }

void* CEditUI::GetInterface(const CDuiString& name) {
    if (name == L"Edit") return this;
    return CLabelUI::GetInterface(name);
}

UINT CEditUI::GetControlFlags() const { return IsEnabled() ? static_cast<UINT>(UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0u; }

CDuiString CEditUI::GetText() const {
    CUiLock lock;
    return buffer_.Text();
}

// buffer_ is what gets edited and text_ is the label's copy of it; both change inside one lock.
// The inner block releases the lock before Refresh and the note, so that a handler does not run
// under it.
void CEditUI::SetText(const CDuiString& text) {
    {
        CUiLock lock;
        buffer_.SetText(text);
        text_ = text;
    }
    Refresh();
    // Setting the text of an idle field sends no note, unlike Changed, which does not ask whether
    // an edit is running.
    if (native_ && manager_) manager_->SendNotify(this, L"textchanged");
}

void CEditUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    if (!enable) {
        state_ = 0;
        // Last step, because the "editkillfocus" handler may delete the field.
        EndEdit();
    }
}

// The native child is a window of its own and would stay on screen over a hidden field, so hiding
// the field ends the edit.
void CEditUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    if (!IsVisible()) EndEdit();
}

void CEditUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    if (!IsVisible()) EndEdit();
}

void CEditUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    if (native_) PlaceNative();
}

// Walks up the parents and narrows the rectangle at each step; child is the control one level
// below p, whose float flag chooses the clip. A field from x 10 to 200 in a container with an
// inner right edge of 150 yields 10 to 150. If nothing is left, the result is a zero-size
// rectangle at the field's corner, which makes the native window invisible without ending the
// edit.
RECT CEditUI::VisibleRect() const {
    // What the layout lets show of the field: each container clips the children that do not
    // float to its inner rectangle, floating ones to its whole rectangle.
    RECT shown = rcItem_;
    const CControlUI* child = this;
    for (CControlUI* p = parent_; p; child = p, p = p->GetParent()) {
        auto* container = static_cast<CContainerUI*>(p->GetInterface(L"Container"));
        RECT clip = (container && !child->IsFloat()) ? container->InnerRect() : p->GetPos();
        if (!IntersectRectUI(&shown, shown, clip)) return RECT{rcItem_.left, rcItem_.top, rcItem_.left, rcItem_.top};
    }
    return shown;
}

// Needs native_ to be set. nativeOrigin_ is the offset from the native window's client coordinates
// to those of the paint window; it has to change together with the position, as mouse handling,
// the caret rectangle and PaintNative rely on it.
void CEditUI::PlaceNative() {
    RECT rc = VisibleRect();
    nativeOrigin_ = POINT{rc.left, rc.top};
    win::SetWindowPos(native_, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Invalidate();
}

void CEditUI::SetPasswordMode(bool on) {
    password_ = on;
    Refresh();
}

void CEditUI::SetPasswordChar(wchar_t c) {
    passwordChar_ = c;
    Refresh();
}

void CEditUI::SetSel(long start, long end) {
    buffer_.SetSel(start, end);
    Refresh();
}

void CEditUI::SetSelAll() {
    buffer_.SelectAll();
    Refresh();
}

void CEditUI::GetSel(long& start, long& end) const {
    start = static_cast<long>(buffer_.SelStart());
    end = static_cast<long>(buffer_.SelEnd());
}

// Does not look at readOnly_, which holds back typing, deleting, cutting and pasting but not calls
// from code. The note is sent only if Insert reports a change.
void CEditUI::SetReplaceSel(const CDuiString& text) {
    bool changed;
    {
        CUiLock lock;
        changed = buffer_.Insert(text);
        text_ = buffer_.Text();
    }
    if (changed) Changed();
}

SIZE CEditUI::EstimateSize(SIZE available) {
    if (cxyFixed_.cy == 0) {
        // A line of text and some room, but never more than the row it sits in.
        SIZE sz = CRenderEngine::GetTextSize(manager_, L"A", font_, kTextSingleLine, 0);
        int cy = sz.cy + 8;
        if (available.cy > 0) cy = std::min(cy, static_cast<int>(available.cy));
        return SIZE{cxyFixed_.cx, cy};
    }
    return CLabelUI::EstimateSize(available);
}

// A password shows one mask character per character of the buffer, so positions in the shown
// string equal positions in the buffer, and caret, selection and hit testing need no translation.
std::wstring CEditUI::Shown() const {
    const std::wstring& t = buffer_.Text();
    return password_ ? std::wstring(t.size(), passwordChar_) : t;
}

// Distance from the left padding to the start of centred or right-aligned text. In a field 100
// wide with 4 of padding on both sides, text 41 wide leaves room = 92 - 41 - 1 = 50: centred text
// starts at 25, right-aligned text at 50, with the caret after it on pixel 91, the last one
// inside.
int CEditUI::AlignOffset(const std::wstring& shown, const FontSpec& font) const {
    if (!(textStyle_ & (kTextCenter | kTextRight))) return 0;
    int width = GetWidth() - textPadding_.left - textPadding_.right;
    // The caret after the last character takes a pixel too.
    int room = width - CCanvas::CaretX(shown, font, shown.size()) - 1;
    if (room <= 0) return 0;  // wider than the field: it scrolls from the left
    return (textStyle_ & kTextCenter) ? room / 2 : room;
}

// Takes a point in the paint window's coordinates and undoes the placement done by PaintContent.
// With the field at 10, padding 4, no alignment offset and a scroll of 30, a click at 24 asks for
// text position 24 - 14 + 30 = 40.
size_t CEditUI::CharAt(POINT clientPt) const {
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    int x = clientPt.x - (rcItem_.left + textPadding_.left + AlignOffset(Shown(), font)) + scrollX_;
    return CCanvas::HitTest(Shown(), font, x);
}

// To be called after a change of text, caret or selection. It scrolls just far enough: with a
// width of 92 and a caret at 120, scrollX_ goes from 0 to 29, which puts the caret on pixel 91; a
// caret moved back to 10 then sets it to 10. A field without a width yet keeps its scroll
// position.
void CEditUI::Refresh() {
    // Keep the caret inside the visible part of the text.
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    int width = GetWidth() - textPadding_.left - textPadding_.right;
    int cx = CCanvas::CaretX(Shown(), font, buffer_.Caret());
    if (width > 0) {
        if (cx - scrollX_ > width - 1) scrollX_ = cx - width + 1;
        if (cx < scrollX_) scrollX_ = cx;
        if (scrollX_ < 0) scrollX_ = 0;
    }
    Invalidate();
    if (native_) win::InvalidateRect(native_, nullptr, FALSE);
    RestartBlink();
}

// Setting a timer whose id is in use starts its period anew, so the caret stays visible for a full
// interval after a key or click. blinking_ records whether a timer runs; PaintNative starts one
// when it does not.
void CEditUI::RestartBlink() {
    caretShown_ = true;
    blinking_ = native_ != nullptr && win::SetTimer(native_, kBlinkTimer, win::GetCaretBlinkTime(), nullptr) != 0;
}

void CEditUI::OnCaretBlink() {
    if (!native_) return;
    if (!win::IsWindowVisible(native_)) {
        // Hidden with its window: no blinking (and no waking up) until it shows again.
        win::KillTimer(native_, kBlinkTimer);
        blinking_ = false;
        caretShown_ = true;
        return;
    }
    caretShown_ = !caretShown_;
    // Only the caret changes: the rest of the field is not drawn again.
    const RECT caret = NativeCaretRect();
    win::InvalidateRect(native_, &caret, FALSE);
}

// Has to follow the geometry of PaintContent, or a blink would repaint the wrong strip. The result
// is in the native window's coordinates: with x = 50 and an origin of 10 it spans 39 to 42, the
// caret's pixel 40 and one on either side.
RECT CEditUI::NativeCaretRect() const {
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    std::wstring shown;
    size_t caretPos;
    {
        CUiLock lock;
        shown = Shown();
        caretPos = buffer_.Caret();
    }
    const CanvasRect text{rcItem_.left + textPadding_.left, rcItem_.top + textPadding_.top,
                          rcItem_.right - textPadding_.right, rcItem_.bottom - textPadding_.bottom};
    int lineH = 0;
    CCanvas::MeasureText(L"A", font, kTextSingleLine, 0, nullptr, &lineH);
    const int top = text.top + (text.Height() - lineH) / 2;
    const int x = text.left + AlignOffset(shown, font) - scrollX_ + CCanvas::CaretX(shown, font, caretPos);
    // A pixel more on each side: the caret's edges may be drawn blended.
    return RECT{x - 1 - nativeOrigin_.x, top - 1 - nativeOrigin_.y, x + 2 - nativeOrigin_.x,
                top + lineH + 1 - nativeOrigin_.y};
}

// Call it after the lock is released and as the last step, since the handler of the note may
// delete the field.
void CEditUI::Changed() {
    Refresh();
    if (manager_) manager_->SendNotify(this, L"textchanged");
}

// Does nothing if an edit is running or if the field has no window, is disabled or is hidden.
// nativeOrigin_ is set before the window exists, so messages handled from its creation on find the
// right offset.
void CEditUI::StartEdit() {
    if (native_ || !manager_ || !manager_->GetPaintWindow() || !IsEnabled() || !IsVisible()) return;
    RegisterEditClass();
    RECT shown = VisibleRect();
    nativeOrigin_ = POINT{shown.left, shown.top};
    native_ = win::CreateWindowExW(0, kEditClass, L"", win::WS_CHILD | win::WS_VISIBLE, shown.left, shown.top,
                                   shown.right - shown.left, shown.bottom - shown.top, manager_->GetPaintWindow(),
                                   nullptr, CPaintManagerUI::GetInstance(), this);
    if (!native_) return;
    win::SetFocus(native_);
    Refresh();
    // Asked again because SetFocus delivers its messages before it returns, and one of them may
    // have ended the edit.
    if (native_ && manager_) manager_->SendNotify(this, L"editsetfocus");
}

// Returns false if the handler of "editkillfocus" deleted the field; the caller must then leave
// its members alone. native_ is cleared first, so code run by the note sees the edit as over, and
// ending_ keeps the focus loss caused below from entering again.
bool CEditUI::EndEdit() {
    if (!native_ || ending_) return true;
    ending_ = true;
    HWND h = native_;
    native_ = nullptr;
    dragging_ = false;
    blinking_ = false;
    caretShown_ = true;
    // Kept where the destructor finds it: a handler of the note may delete the field.
    closing_.push_back(h);
    std::weak_ptr<void> alive = GetLifeToken();
    if (manager_) manager_->SendNotify(this, L"editkillfocus");
    if (alive.expired()) return false;
    if (win::IsWindow(h)) {
        // An edit ended from code, as by SetEnabled(false), still has the keyboard focus in the
        // field. It goes to the paint window before the field is hidden, so keys do not go to a
        // window that is about to close.
        if (win::GetFocus() == h && manager_) win::SetFocus(manager_->GetPaintWindow());
        // The window (and its "windowdestroy") ends after the current message: a click that took
        // the focus away reaches its control first, even when that note empties the control's list.
        win::ShowWindow(h, win::SW_HIDE);
        win::PostMessageW(h, win::WM_CLOSE, 0, 0);
    }
    ending_ = false;
    Invalidate();
    return true;
}

// Handles a focus loss from outside; one caused by EndEdit itself is stopped by the first test.
void CEditUI::OnNativeFocusLost() {
    if (ending_ || !native_) return;
    if (!EndEdit()) return;
    // A field that is not edited holds no focus either, else the next click or SetFocus
    // would find it focused already and not start editing again.
    if (manager_ && manager_->GetFocus() == this) manager_->SetFocus(nullptr);
}

// Serves both the close posted by EndEdit, where the handle is in closing_, and a window destroyed
// during an edit, for example along with its parent. native_ is cleared only if it is this handle,
// as a new edit may have started while the old window waited to close.
void CEditUI::OnNativeDestroyed(HWND hwnd) {
    closing_.erase(std::remove(closing_.begin(), closing_.end(), hwnd), closing_.end());
    if (hwnd == native_) {
        native_ = nullptr;
        blinking_ = false;
        caretShown_ = true;
    }
    Invalidate();
    if (manager_) manager_->SendNotify(this, L"windowdestroy");
}

void CEditUI::OnNativeKey(UINT vk) {
    bool shift = KeyDown(win::VK_SHIFT);
    bool ctrl = KeyDown(win::VK_CONTROL);
    // Asked before the other keys, so that a combination taken as a clipboard command is not
    // handled again as an editing key.
    switch (ClipboardKey(vk, shift, ctrl)) {
        case ClipboardAction::Copy:
            Copy();
            return;
        case ClipboardAction::Cut:
            Cut();
            return;
        case ClipboardAction::Paste:
            Paste();
            return;
        case ClipboardAction::None:
            break;
    }
    switch (vk) {
        // Return, the vertical arrows and Tab have no meaning inside a single line, so they leave
        // the field as notes for the form to act on.
        case win::VK_RETURN:
            if (manager_) manager_->SendNotify(this, L"return");
            return;
        case win::VK_DOWN:
            if (manager_) manager_->SendNotify(this, L"arrowdown");
            return;
        case win::VK_UP:
            if (manager_) manager_->SendNotify(this, L"arrowup");
            return;
        case win::VK_TAB:
            if (manager_) manager_->SendNotify(this, shift ? L"shiftup" : L"shiftdown");
            return;
        case win::VK_LEFT:
            buffer_.MoveLeft(shift);
            Refresh();
            return;
        case win::VK_RIGHT:
            buffer_.MoveRight(shift);
            Refresh();
            return;
        case win::VK_HOME:
            buffer_.MoveHome(shift);
            Refresh();
            return;
        case win::VK_END:
            buffer_.MoveEnd(shift);
            Refresh();
            return;
        case win::VK_BACK:
        case win::VK_DELETE: {
            // Tested here and not at the top, so a read-only field still lets the caret move and
            // the text be selected and copied.
            if (readOnly_) return;
            bool changed;
            {
                CUiLock lock;
                changed = vk == win::VK_BACK ? buffer_.Backspace() : buffer_.Delete();
                text_ = buffer_.Text();
            }
            if (changed) Changed();
            return;
        }
        default:
            break;
    }
    if (ctrl && (vk == 'A' || vk == 'a')) {
        // The character message that accompanies Ctrl+A is 0x01, which OnNativeChar drops, so the
        // new selection is not typed over.
        buffer_.SelectAll();
        Refresh();
    }
}

HWND CEditUI::ClipboardOwner() const {
    return native_ ? native_ : (manager_ ? manager_->GetPaintWindow() : nullptr);
}

void CEditUI::Copy() {
    // A password never leaves its field.
    if (password_ || !buffer_.HasSelection()) return;
    PutClipboardText(ClipboardOwner(), buffer_.SelectedText());
}

void CEditUI::Cut() {
    if (password_ || readOnly_ || !buffer_.HasSelection()) return;
    // The selection is removed only once it is on the clipboard; if that fails, the text stays as
    // it was. Backspace then deletes the selection, which is known to exist, so Changed needs no
    // test.
    if (!PutClipboardText(ClipboardOwner(), buffer_.SelectedText())) return;
    {
        CUiLock lock;
        buffer_.Backspace();
        text_ = buffer_.Text();
    }
    Changed();
}

// The clipboard is read before the lock is taken, because fetching its data can wait for another
// program.
void CEditUI::Paste() {
    std::wstring text;
    if (readOnly_ || !GetClipboardText(ClipboardOwner(), &text)) return;
    bool changed;
    {
        CUiLock lock;
        changed = buffer_.Paste(text);
        text_ = buffer_.Text();
    }
    if (changed) Changed();
}

void CEditUI::OnNativeChar(wchar_t c) {
    if (readOnly_ || KeyDown(win::VK_CONTROL)) return;
    if (c < 0x20 || c == 0x7F) return;  // Enter, Tab, Backspace and Escape are keys, not text
    bool changed;
    {
        CUiLock lock;
        changed = buffer_.Insert(std::wstring(1, c));
        text_ = buffer_.Text();
    }
    if (changed) Changed();
}

// Shifts the point into the paint window's coordinates, which CharAt expects: with an origin of
// 14, a click at 5 becomes 19. The second press of a double click comes as WM_LBUTTONDBLCLK and
// does not set dragging_, so a small movement before the release leaves the whole text selected.
void CEditUI::OnNativeMouse(UINT msg, POINT clientPt) {
    POINT pt{clientPt.x + nativeOrigin_.x, clientPt.y + nativeOrigin_.y};
    if (msg == win::WM_LBUTTONDOWN) {
        buffer_.MoveTo(CharAt(pt), KeyDown(win::VK_SHIFT));
        dragging_ = true;
        Refresh();
    } else if (msg == win::WM_MOUSEMOVE && dragging_) {
        // A drag passes true where a click passes the state of Shift, so it selects as a click
        // with Shift held would.
        buffer_.MoveTo(CharAt(pt), true);
        Refresh();
    } else if (msg == win::WM_LBUTTONUP) {
        dragging_ = false;
    } else if (msg == win::WM_LBUTTONDBLCLK) {
        buffer_.SelectAll();
        Refresh();
    }
}

void CEditUI::DoEvent(TEventUI& event) {
    // With the mouse switched off for the field, mouse events go to the parent as if the field
    // were not there.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (parent_) parent_->DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            // The notes of starting and ending an edit come last: their handlers may delete the field.
            focused_ = true;
            Invalidate();
            if (native_) {
                if (win::GetFocus() != native_) win::SetFocus(native_);
            } else {
                StartEdit();
            }
            return;
        case UIEVENT_KILLFOCUS:
            focused_ = false;
            Invalidate();
            EndEdit();
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (IsEnabled()) {
                // A field that has the focus but no native window starts its edit on the click.
                // The note sent by StartEdit may delete the field, hence the life token before
                // buffer_ is touched.
                if (!native_ && focused_) {
                    std::weak_ptr<void> alive = GetLifeToken();
                    StartEdit();
                    if (alive.expired()) return;
                }
                if (event.Type == UIEVENT_DBLCLICK) buffer_.SelectAll();
                else buffer_.MoveTo(CharAt(event.ptMouse), false);
                Refresh();
            }
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) state_ |= UISTATE_HOT;
            Invalidate();
            break;
        case UIEVENT_MOUSELEAVE:
            state_ &= ~UISTATE_HOT;
            Invalidate();
            break;
        case UIEVENT_KEYDOWN:
            // Keys reach the native window while editing; these come from a focus without one.
            OnNativeKey(static_cast<UINT>(event.wParam));
            return;
        case UIEVENT_CHAR:
            OnNativeChar(event.chKey);
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

// The first match wins and the rest goes to the label. "text" is taken here so that it reaches
// buffer_ and not just the label's copy. "pushedimage" is kept from images_, in line with
// PaintStatusImage, which masks the pushed state.
void CEditUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"readonly") SetReadOnly(ParseBoolAttr(value));
    else if (name == L"password" || name == L"passwordmode") SetPasswordMode(ParseBoolAttr(value));
    else if (name == L"passwordchar") SetPasswordChar(value.empty() ? L'*' : value[0]);
    else if (name == L"numberonly") SetNumberOnly(ParseBoolAttr(value));
    else if (name == L"maxchar") SetMaxChar(static_cast<UINT>(ParseIntAttr(value)));
    else if (name != L"pushedimage" && images_.SetAttribute(name, value)) Invalidate();
    else if (name == L"nativebkcolor") SetNativeEditBkColor(ParseColourAttr(value));
    else if (name == L"text") SetText(value);
    else CLabelUI::SetAttribute(name, value);
}

void CEditUI::PaintBkColor(CCanvas& canvas) {
    // A colour of 0 counts as not set. The native background stands in for it during an edit; with
    // neither set, whatever lies behind the field shows through.
    DWORD bk = bkColor_ ? bkColor_ : (native_ ? nativeBkColour_ : 0);
    if (bk) canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, bk);
}

void CEditUI::PaintStatusImage(CCanvas& canvas) {
    const CDuiString& image = images_.Pick(state_ & ~UISTATE_PUSHED, IsEnabled(), focused_, true);
    if (!image.empty()) DrawImage(canvas, image);
}

// Draws in the paint window's coordinates for both forms. PaintText passes 0 for bk, since its
// background is painted separately, while PaintNative passes a colour, as its window covers that
// background. caret also switches the selection on, so an idle field shows neither.
void CEditUI::PaintContent(CCanvas& canvas, DWORD bk, DWORD colour, bool caret) {
    if (bk) canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, bk);
    std::wstring shown;
    size_t selStart, selEnd, caretPos;
    {
        CUiLock lock;
        shown = Shown();
        selStart = buffer_.SelStart();
        selEnd = buffer_.SelEnd();
        caretPos = buffer_.Caret();
    }
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    CanvasRect text{rcItem_.left + textPadding_.left, rcItem_.top + textPadding_.top, rcItem_.right - textPadding_.right,
                    rcItem_.bottom - textPadding_.bottom};
    // Padding larger than the field leaves no text area. Leaving before PushClip keeps it paired
    // with Pop.
    if (text.IsEmpty()) return;
    int lineH = 0;
    CCanvas::MeasureText(L"A", font, kTextSingleLine, 0, nullptr, &lineH);
    // Centres the line: 24 pixels of height and a line of 16 put it 4 below the top. The selection
    // goes under the text and the caret over it.
    int top = text.top + (text.Height() - lineH) / 2;
    canvas.PushClip(text);
    int left = text.left + AlignOffset(shown, font) - scrollX_;
    if (caret && selStart != selEnd) {
        int x1 = CCanvas::CaretX(shown, font, selStart), x2 = CCanvas::CaretX(shown, font, selEnd);
        canvas.FillRect({left + x1, top, left + x2, top + lineH}, kTextSelectionColour);
    }
    // The box reaches far past the right edge so that long or scrolled text is not limited by it;
    // the clip pushed above cuts it at the padding.
    canvas.DrawText({left, text.top, text.right + 100000, text.bottom}, shown, colour, font,
                    kTextVCenter | kTextSingleLine);
    if (caret && caretShown_) {
        int x = left + CCanvas::CaretX(shown, font, caretPos);
        canvas.FillRect({x, top, x + 1, top + lineH}, colour);
    }
    canvas.Pop();
}

void CEditUI::PaintText(CCanvas& canvas) {
    // The native field lies over this place: whatever made the place repaint concerns it too.
    if (native_) win::InvalidateRect(native_, nullptr, FALSE);
    DWORD colour = textColour_ ? textColour_ : (manager_ ? manager_->GetDefaultFontColor() : 0xFF000000);
    if (!IsEnabled())
        colour = disabledTextColour_ ? disabledTextColour_ : (manager_ ? manager_->GetDefaultDisabledColor() : colour);
    PaintContent(canvas, 0, colour, native_ != nullptr);
}

void CEditUI::PaintNative(win::HDC dc, const RECT& clip) {
    cairo_t* cr = win::CreateCairoForDC(dc);
    if (!cr) return;
    // Limits drawing to the invalid part, which for a blink is the strip around the caret.
    if (clip.right > clip.left && clip.bottom > clip.top) {
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
    }
    DWORD bk = bkColor_ ? bkColor_ : nativeBkColour_;
    DWORD colour = textColour_ ? textColour_ : (manager_ ? manager_->GetDefaultFontColor() : 0xFF000000);
    // The window's form may recolour the field while it is edited.
    HWND parent = manager_ ? manager_->GetPaintWindow() : nullptr;
    if (parent && native_) {
        // The DC is loaded with the field's own colours, so a form that does not react leaves them
        // as they are. Only a changed colour is taken over, which keeps the alpha of an unchanged
        // one; the brush the message returns is not used.
        win::SetBkColor(dc, ToColorRef(bk));
        win::SetTextColor(dc, ToColorRef(colour));
        win::SendMessageW(parent, win::WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(native_));
        win::COLORREF b = win::GetBkColor(dc), t = win::GetTextColor(dc);
        if (b != ToColorRef(bk)) bk = FromColorRef(b);
        if (t != ToColorRef(colour)) colour = FromColorRef(t);
    }
    CCanvas canvas(cr, GetWidth(), GetHeight());
    cairo_save(cr);
    // Wipes the old pixels first; otherwise blended text edges and translucent fills would build
    // up over the previous frame. The restore brings back the normal operator for what follows.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    // PaintContent and PaintBorder work in the paint window's coordinates, so the origin is moved.
    // This has to come after the clip, which was given in the native window's own coordinates.
    cairo_translate(cr, -nativeOrigin_.x, -nativeOrigin_.y);
    // Painted again after its window was hidden: the caret blinks again.
    if (!blinking_ && native_) RestartBlink();
    PaintContent(canvas, bk, colour, true);
    // Drawn here as well, because the native window covers the border painted by the control.
    if (borderSize_ > 0) PaintBorder(canvas);
}

}  // namespace dui
