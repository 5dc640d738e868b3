#pragma once
// CMessageBoxWnd: the window of win::MessageBoxW. It shows the caption, the text
// wrapped to the box's width and the buttons the flags ask for, and runs modal
// for its owner (which takes no input meanwhile). Enter answers the first button;
// Escape, like a close from outside, answers Cancel, or OK when OK is the only
// button; a box with Yes and No but no Cancel waits for one of them.
#include <string>
#include <vector>

#include "platform/toolkit/window_impl_base.h"

namespace dui {

class CMessageBoxWnd : public WindowImplBase {
public:
    // The class of the box's window, as the system names its dialogs.
    static constexpr const wchar_t* kClassName = L"#32770";

    CMessageBoxWnd(std::wstring text, std::wstring caption, UINT type);
    // Shows the box over its owner (centred, on top) and waits for the answer.
    int Run(HWND owner);

    const std::wstring& Text() const { return text_; }
    const std::wstring& Caption() const { return caption_; }
    // The answers of the buttons, left to right; the first is the default.
    const std::vector<int>& Buttons() const { return buttons_; }
    // The name of the button control that answers id ("ok", "cancel", "yes", "no").
    static const wchar_t* ButtonName(int id);

    const wchar_t* GetWindowClassName() const override { return kClassName; }
    CDuiString GetSkinFile() override { return layout_; }
    CDuiString GetSkinFolder() override { return CDuiString(); }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The answer of Escape and of a close from outside; 0 when the box has none.
    int CancelAnswer() const;
    void Answer(int id);

    std::wstring text_, caption_;
    std::vector<int> buttons_;
    std::wstring layout_;
    int width_ = 0, height_ = 0;
    int answer_ = 0;
};

// The toolkit's presenter of win::MessageBoxW.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace dui
