// The keys a form answers as a desktop user expects: Tab and Shift+Tab go round its
// fields and buttons in reading order, and Escape does what the form's cancel
// button does (closes a dialog without saving).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/paint_manager.h"

class CFormKeys {
public:
    // order: the names of the form's fields and buttons in reading order; cancel: the
    // control whose click Escape stands for (empty: Escape does nothing). A form
    // whose fields look disabled until used gives focus, which makes a control
    // usable and gives it the focus; disabled controls then count too.
    using FocusFn = std::function<void(dui::CControlUI*)>;
    void Init(dui::CPaintManagerUI* manager, std::vector<std::wstring> order, std::wstring cancel,
              FocusFn focus = nullptr);

    // A field's "shiftdown" (Tab) or "shiftup" (Shift+Tab): the focus moves on. True
    // when the notification was taken.
    bool OnNotify(const dui::TNotifyUI& msg);
    // A key that reached the window (a button or nothing holds the focus, or a field
    // handed it on): Tab, Shift+Tab and Escape. True when taken.
    bool OnKeyDown(dui::WPARAM vk);

    // The next visible, enabled control of the order after (back: before) the one
    // holding the focus, going round; null when none can take it.
    dui::CControlUI* Next(bool back) const;

private:
    void Move(bool back);

    dui::CPaintManagerUI* manager_ = nullptr;
    std::vector<std::wstring> order_;
    std::wstring cancel_;
    FocusFn focus_;
};
