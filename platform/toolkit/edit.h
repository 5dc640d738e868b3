#pragma once
// CEditUI: a one-line text field with our own editing (caret, selection,
// select-all, password character, number-only, read-only, maximum length).
// While it is being edited it owns a native child window over its rectangle
// that takes the keys and clicks; the window ends when the editing ends.
// Notifications: "editsetfocus" / "editkillfocus" when editing starts / ends,
// "textchanged" after each change (also for SetText while editing), "return",
// "arrowdown" / "arrowup", "shiftdown" (Tab) / "shiftup" (Shift+Tab), and
// "windowdestroy" when the native window has ended.
#include <vector>

#include "platform/toolkit/label.h"
#include "platform/toolkit/state_images.h"
#include "platform/toolkit/text_buffer.h"
#include "platform/win32/gdi.h"

namespace dui {

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    CDuiString GetText() const override;
    void SetText(const CDuiString& text) override;
    void SetEnabled(bool enable = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPosInternal(RECT rc, bool needInvalidate) override;

    void SetMaxChar(UINT max) { buffer_.SetMaxChar(max); }
    UINT GetMaxChar() const { return static_cast<UINT>(buffer_.MaxChar()); }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetPasswordMode(bool on);
    bool IsPasswordMode() const { return password_; }
    void SetPasswordChar(wchar_t c);
    wchar_t GetPasswordChar() const { return passwordChar_; }
    void SetNumberOnly(bool on) { buffer_.SetNumberOnly(on); }
    bool IsNumberOnly() const { return buffer_.NumberOnly(); }
    void SetNativeEditBkColor(DWORD colour) { nativeBkColour_ = colour; Invalidate(); }
    DWORD GetNativeEditBkColor() const { return nativeBkColour_; }
    void SetNormalImage(const CDuiString& image) { images_.normal = image; Invalidate(); }
    void SetHotImage(const CDuiString& image) { images_.hot = image; Invalidate(); }
    void SetFocusedImage(const CDuiString& image) { images_.focused = image; Invalidate(); }
    void SetDisabledImage(const CDuiString& image) { images_.disabled = image; Invalidate(); }

    // Selection in characters; SetSel(0, -1) selects everything, SetSel(-1, 0) nothing.
    void SetSel(long start, long end);
    void SetSelAll();
    void GetSel(long& start, long& end) const;
    void SetReplaceSel(const CDuiString& text);

    // The native editing window, null while not editing.
    HWND GetNativeWindow() const { return native_; }
    bool IsEditing() const { return native_ != nullptr; }

    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintStatusImage(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;
    void PaintBkColor(CCanvas& canvas) override;

    // Used by the native window.
    void OnNativeKey(UINT vk);
    void OnNativeChar(wchar_t c);
    void OnNativeMouse(UINT msg, POINT clientPt);
    void OnNativeFocusLost();
    void OnNativeDestroyed(HWND hwnd);
    // Paints the native field's area within clip (its client coordinates).
    void PaintNative(win::HDC dc, const RECT& clip);
    void OnCaretBlink();
    // Where the caret stands, in the native field's client coordinates.
    RECT NativeCaretRect() const;

private:
    void Copy();
    void Cut();
    void Paste();
    HWND ClipboardOwner() const;
    // The part of the field the layout shows, where the native window lies.
    RECT VisibleRect() const;
    void PlaceNative();
    void StartEdit();
    // False when a handler of its note deleted the field.
    bool EndEdit();
    void Changed();
    void Refresh();
    std::wstring Shown() const;
    size_t CharAt(POINT clientPt) const;
    // How far the layout's alignment moves a text that fits into the field.
    int AlignOffset(const std::wstring& shown, const FontSpec& font) const;
    void PaintContent(CCanvas& canvas, DWORD bk, DWORD text, bool caret);
    // The caret blinks while the field is edited and shows: shown again (and the
    // blink restarted) at every change, stopped while the field cannot be seen.
    void RestartBlink();

    CTextBuffer buffer_;
    bool readOnly_ = false;
    bool password_ = false;
    wchar_t passwordChar_ = L'*';
    DWORD nativeBkColour_ = 0xFFFFFFFF;
    UINT state_ = 0;
    HWND native_ = nullptr;
    POINT nativeOrigin_{0, 0};
    // Native windows whose editing ended and that are on their way out.
    std::vector<HWND> closing_;
    bool ending_ = false;
    bool dragging_ = false;
    bool caretShown_ = true;
    bool blinking_ = false;
    int scrollX_ = 0;
    CStateImages images_;
};

}  // namespace dui
