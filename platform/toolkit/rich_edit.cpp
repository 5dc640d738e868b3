/*
 * Edits multi-line text in place: DoEvent turns keys, clicks and clipboard shortcuts into
 * operations on buffer_, and a text change then goes through Changed, which lays out, scrolls to
 * the caret and notifies. Measuring, hit testing, caret placement and painting share one font,
 * kStyle and TextWidth, and must keep doing so or the caret would drift from the drawn text. Text
 * edits are made under CUiLock, which is released before Changed because the layout takes it again
 * through GetText.
 */
#include "platform/toolkit/rich_edit.h"

#include <algorithm>

#include "platform/toolkit/clipboard_text.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/win32/input.h"

namespace dui {
namespace {

// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state.
bool KeyDown(UINT vk) { return (win::GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

constexpr unsigned kStyle = kTextWordBreak;

}  // namespace

CRichEditUI::CRichEditUI() {
    buffer_.SetMultiLine(true);
    buffer_.SetMaxChar(0);
}

const wchar_t* CRichEditUI::GetClass() const { return L"RichEditUI"; }

void* CRichEditUI::GetInterface(const CDuiString& name) {
    if (name == L"RichEdit") return this;
    return CContainerUI::GetInterface(name);
}

// A disabled edit gives up both flags, so it is no tab stop.
UINT CRichEditUI::GetControlFlags() const { return IsEnabled() ? static_cast<UINT>(UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0u; }

CDuiString CRichEditUI::GetText() const {
    CUiLock lock;
    return buffer_.Text();
}

void CRichEditUI::SetText(const CDuiString& text) {
    {
        CUiLock lock;
        buffer_.SetText(text);
    }
    // Raises "textchanged" only while the edit has the focus; ReplaceSel, by contrast, notifies on
    // every real change.
    Changed(focused_);
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Invalidate();
}

void CRichEditUI::SetTextColor(DWORD colour) {
    textColour_ = colour;
    Invalidate();
}

void CRichEditUI::SetFont(int index) {
    font_ = index;
    // A new font changes line heights and breaks, so a repaint alone would leave the content
    // height and scroll bar stale.
    Relayout();
}

void CRichEditUI::SetSel(long start, long end) {
    buffer_.SetSel(start, end);
    Invalidate();
}

void CRichEditUI::SetSelAll() {
    buffer_.SelectAll();
    Invalidate();
}

void CRichEditUI::GetSel(long& start, long& end) const {
    start = static_cast<long>(buffer_.SelStart());
    end = static_cast<long>(buffer_.SelEnd());
}

void CRichEditUI::ReplaceSel(const CDuiString& text) {
    bool changed;
    {
        CUiLock lock;
        changed = buffer_.Insert(text);
    }
    if (changed) Changed(true);
}

int CRichEditUI::TextWidth() const {
    RECT inner = InnerRect();
    // Never below 1, because a width of 0 or less means one unbounded line to the measuring code.
    // An inner width of 100 with padding 2 on both sides gives 96.
    return std::max(1, static_cast<int>(inner.right - inner.left) - textPadding_.left - textPadding_.right);
}

// Measures the wrapped text, lets the scroll bar appear or vanish, and measures once more if that
// happened. The second answer of ProcessScrollBar is ignored, so a text on the edge between the
// two states cannot loop.
void CRichEditUI::Relayout() {
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    int h = 0;
    CCanvas::MeasureText(GetText(), font, kStyle, TextWidth(), nullptr, &h);
    contentHeight_ = h + textPadding_.top + textPadding_.bottom;
    if (ProcessScrollBar(rcItem_, contentHeight_)) {
        // The bar took or gave back width: measure again for the new width.
        CCanvas::MeasureText(GetText(), font, kStyle, TextWidth(), nullptr, &h);
        contentHeight_ = h + textPadding_.top + textPadding_.bottom;
        ProcessScrollBar(rcItem_, contentHeight_);
    }
    Invalidate();
    // While the edit has no area or no manager the height stays unreported, and a later layout
    // announces it. reportedHeight_ is stored before the call, so a handler that causes another
    // layout of the same height gets no second notification.
    if (contentHeight_ != reportedHeight_ && manager_ && !IsRectEmptyUI(rcItem_)) {
        reportedHeight_ = contentHeight_;
        manager_->SendNotify(this, L"scrollchanged", static_cast<WPARAM>(contentHeight_), 0);
    }
}

void CRichEditUI::Changed(bool notify) {
    // Must come first: EnsureCaretVisible relies on the bar's visibility and the scroll range of
    // the new layout.
    Relayout();
    EnsureCaretVisible();
    if (notify && manager_) manager_->SendNotify(this, L"textchanged");
}

// Scrolls by the least amount that shows the whole caret, and not at all without a visible bar.
// With a view of 100 scrolled to 50, a caret at 160 that is 20 high ends at 180, so the position
// becomes 80.
void CRichEditUI::EnsureCaretVisible() {
    if (!vscroll_ || !vscroll_->IsVisible()) return;
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    int x = 0, y = 0, h = 0;
    CCanvas::CaretPos(GetText(), font, kStyle, TextWidth(), buffer_.Caret(), &x, &y, &h);
    int view = GetViewportHeight();
    // CaretPos counts from the top of the text, the scroll position from the top of the padding.
    int top = y + textPadding_.top;
    SIZE pos = GetScrollPos();
    if (top < pos.cy) pos.cy = top;
    else if (top + h > pos.cy + view) pos.cy = top + h - view;
    else return;
    SetScrollPos(pos);
}

void CRichEditUI::SetPosInternal(RECT rc, bool needInvalidate) {
    // Sets rcItem_, from which Relayout takes its sizes.
    CControlUI::SetPosInternal(rc, needInvalidate);
    Relayout();
}

// Handles focus, mouse and key input. A case that returns has consumed the event; one that breaks
// out of the outer switch passes it on to the container.
void CRichEditUI::DoEvent(TEventUI& event) {
    // With the mouse disabled, mouse events go to the parent as if this control were not there.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (parent_) parent_->DoEvent(event);
        return;
    }
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            focused_ = true;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"editsetfocus");
            return;
        case UIEVENT_KILLFOCUS:
            focused_ = false;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"editkillfocus");
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK: {
            // A click on the scroll bar must not move the caret.
            if (vscroll_ && vscroll_->IsVisible() && PtInRectUI(vscroll_->GetPos(), event.ptMouse)) break;
            RECT inner = InnerRect();
            int x = event.ptMouse.x - inner.left - textPadding_.left;
            // Converts to text coordinates: a click at 30 with the inner top at 10, padding 2 and
            // a scroll of 40 hits the text at 58.
            int y = event.ptMouse.y - inner.top - textPadding_.top + scrollY_;
            if (event.Type == UIEVENT_DBLCLICK) buffer_.SelectAll();
            else buffer_.MoveTo(CCanvas::HitTestPoint(GetText(), font, kStyle, TextWidth(), x, y), false);
            Invalidate();
            return;
        }
        case UIEVENT_KEYDOWN: {
            bool shift = KeyDown(win::VK_SHIFT);
            bool changed = false;
            HWND owner = manager_ ? manager_->GetPaintWindow() : nullptr;
            // Clipboard shortcuts come first and all return, so the key switch below sees just the
            // keys that are not one of them.
            switch (ClipboardKey(static_cast<UINT>(event.wParam), shift, KeyDown(win::VK_CONTROL))) {
                case ClipboardAction::Copy:
                    if (buffer_.HasSelection()) PutClipboardText(owner, buffer_.SelectedText());
                    return;
                case ClipboardAction::Cut:
                    // The selection is removed only after the clipboard has taken it; if that
                    // fails, the text stays.
                    if (readOnly_ || !buffer_.HasSelection() || !PutClipboardText(owner, buffer_.SelectedText())) return;
                    {
                        CUiLock lock;
                        changed = buffer_.Backspace();
                    }
                    Changed(changed);
                    return;
                case ClipboardAction::Paste: {
                    std::wstring text;
                    if (readOnly_ || !GetClipboardText(owner, &text)) return;
                    {
                        CUiLock lock;
                        changed = buffer_.Paste(text);
                    }
                    if (changed) Changed(true);
                    return;
                }
                case ClipboardAction::None:
                    break;
            }
            switch (event.wParam) {
                case win::VK_RETURN:
                    // Here Enter is a notification instead of a line break, and the text is left
                    // alone.
                    if (!wantReturn_ || readOnly_) {
                        if (manager_) manager_->SendNotify(this, L"return");
                        return;
                    }
                    {
                        CUiLock lock;
                        changed = buffer_.Insert(L"\n");
                    }
                    break;
                case win::VK_TAB:
                    // Tab is not inserted as a character; the owner learns of it, and of the Shift
                    // state, by notification.
                    if (manager_) manager_->SendNotify(this, shift ? L"shiftup" : L"shiftdown");
                    return;
                case win::VK_LEFT: buffer_.MoveLeft(shift); break;
                case win::VK_RIGHT: buffer_.MoveRight(shift); break;
                case win::VK_HOME: buffer_.MoveHome(shift); break;
                case win::VK_END: buffer_.MoveEnd(shift); break;
                case win::VK_UP:
                case win::VK_DOWN: {
                    int x = 0, y = 0, h = 0;
                    CCanvas::CaretPos(GetText(), font, kStyle, TextWidth(), buffer_.Caret(), &x, &y, &h);
                    // Aims at the middle of the neighbouring line, keeping x. For a caret at y 40
                    // with height 20, Up tests 30 and Down 70; on the first line Up gives a
                    // negative y and the caret stays.
                    int ny = event.wParam == win::VK_UP ? y - h / 2 : y + h + h / 2;
                    if (ny >= 0) buffer_.MoveTo(CCanvas::HitTestPoint(GetText(), font, kStyle, TextWidth(), x, ny), shift);
                    break;
                }
                case win::VK_BACK:
                case win::VK_DELETE:
                    // When read-only, changed stays false and the key merely brings the caret into
                    // view.
                    if (!readOnly_) {
                        CUiLock lock;
                        changed = event.wParam == win::VK_BACK ? buffer_.Backspace() : buffer_.Delete();
                    }
                    break;
                default:
                    if (KeyDown(win::VK_CONTROL) && (event.wParam == 'A' || event.wParam == 'a')) buffer_.SelectAll();
                    break;
            }
            // Edits and caret moves meet here: an edit needs a new layout and a notification, a
            // move just scrolling and a repaint.
            if (changed) Changed(true);
            else {
                EnsureCaretVisible();
                Invalidate();
            }
            return;
        }
        case UIEVENT_CHAR: {
            wchar_t c = event.chKey;
            // Control characters are dropped because Enter and Backspace were already handled on
            // key down and would otherwise act twice. Characters typed with Ctrl held are
            // shortcuts, not text.
            if (readOnly_ || c < 0x20 || c == 0x7F || KeyDown(win::VK_CONTROL)) return;
            bool changed;
            {
                CUiLock lock;
                changed = buffer_.Insert(std::wstring(1, c));
            }
            if (changed) Changed(true);
            return;
        }
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

void CRichEditUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"readonly") SetReadOnly(ParseBoolAttr(value));
    else if (name == L"wantreturn") SetWantReturn(ParseBoolAttr(value));
    else if (name == L"multiline") {
    } else if (name == L"textcolor") SetTextColor(ParseColourAttr(value));
    else if (name == L"disabledtextcolor") SetDisabledTextColor(ParseColourAttr(value));
    else if (name == L"font") SetFont(ParseIntAttr(value));
    else if (name == L"textpadding") textPadding_ = ParseRectAttr(value);
    else if (name == L"maxchar") SetLimitText(ParseIntAttr(value));
    else if (name == L"text") SetText(value);
    else if (name == L"rich" || name == L"autovscroll" || name == L"wanttab" || name == L"transparent") {
    } else CContainerUI::SetAttribute(name, value);
}

void CRichEditUI::PaintText(CCanvas& canvas) {
    RECT inner = InnerRect();
    CanvasRect clip{inner.left, inner.top, inner.right, inner.bottom};
    if (clip.IsEmpty()) return;
    FontSpec font = manager_ ? manager_->GetFontSpec(font_) : FontSpec{};
    std::wstring text = GetText();
    DWORD colour = textColour_;
    // A disabled colour of 0 means none was set, and the normal colour is kept.
    if (!IsEnabled() && disabledTextColour_) colour = disabledTextColour_;
    // Scrolling moves the origin up, so text, selection and caret shift together and the clip
    // hides what leaves the field.
    int left = inner.left + textPadding_.left, top = inner.top + textPadding_.top - scrollY_;
    canvas.PushClip(clip);
    // Painted before the text so that the letters lie on top of it.
    if (focused_ && buffer_.HasSelection()) PaintSelection(canvas, text, font, left, top);
    // The rectangle reaches past the measured height on purpose; the clip decides what shows.
    canvas.DrawText({left, top, left + TextWidth(), top + std::max(contentHeight_, 1) + 1000}, text, colour, font, kStyle);
    // The caret is a bar one pixel wide, shown only where typing would have an effect.
    if (focused_ && !readOnly_) {
        int x = 0, y = 0, h = 0;
        CCanvas::CaretPos(text, font, kStyle, TextWidth(), buffer_.Caret(), &x, &y, &h);
        canvas.FillRect({left + x, top + y, left + x + 1, top + y + h}, colour);
    }
    canvas.Pop();
}

// Fills the background of the selection, from left and top as the origin of the text. Equal y
// values at both ends mean a single line and one rectangle; otherwise up to three are used.
void CRichEditUI::PaintSelection(CCanvas& canvas, const std::wstring& text, const FontSpec& font, int left, int top) {
    int x1 = 0, y1 = 0, h1 = 0, x2 = 0, y2 = 0, h2 = 0;
    CCanvas::CaretPos(text, font, kStyle, TextWidth(), buffer_.SelStart(), &x1, &y1, &h1);
    CCanvas::CaretPos(text, font, kStyle, TextWidth(), buffer_.SelEnd(), &x2, &y2, &h2);
    const DWORD colour = kTextSelectionColour;
    if (y1 == y2) {
        canvas.FillRect({left + x1, top + y1, left + x2, top + y1 + h1}, colour);
        return;
    }
    // The first line from the start on, the lines between whole, the last up to the end.
    int right = left + TextWidth();
    canvas.FillRect({left + x1, top + y1, right, top + y1 + h1}, colour);
    // Skipped for adjacent lines. With a first line at 0 of height 20 and the last at 60, it
    // covers 20 to 60; with the last at 20 nothing lies between.
    if (y2 > y1 + h1) canvas.FillRect({left, top + y1 + h1, right, top + y2}, colour);
    canvas.FillRect({left, top + y2, left + x2, top + y2 + h2}, colour);
}

void CRichEditUI::DoPaint(CCanvas& canvas, const RECT& rcPaint) { CContainerUI::DoPaint(canvas, rcPaint); }

}  // namespace dui
