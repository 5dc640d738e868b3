/*
 * Moves the keyboard focus round a form's named controls and turns Escape into a click on the
 * cancel control. OnKeyDown and OnNotify both lead to Move, which asks Next for the target and
 * then focuses it. Init has to come first: until then Next finds nothing and OnKeyDown takes no
 * key.
 */
#include "ui/form_keys.h"

#include "platform/toolkit/control.h"
#include "platform/win32/input.h"

void CFormKeys::Init(dui::CPaintManagerUI* manager, std::vector<std::wstring> order, std::wstring cancel,
                     FocusFn focus) {
    manager_ = manager;
    focus_ = std::move(focus);
    order_ = std::move(order);
    cancel_ = std::move(cancel);
}

dui::CControlUI* CFormKeys::Next(bool back) const {
    if (manager_ == nullptr || order_.empty()) return nullptr;
    const int n = static_cast<int>(order_.size());
    int at = -1;
    if (dui::CControlUI* focus = manager_->GetFocus()) {
        for (int i = 0; i < n; ++i)
            if (manager_->FindControl(order_[i].c_str()) == focus) at = i;
    }
    // From nowhere, Tab starts at the first control and Shift+Tab at the last.
    if (at < 0) at = back ? n : -1;
    for (int step = 1; step <= n; ++step) {
        // The added n keeps the index in range when going back: with n = 4 and at = 0, step 1
        // gives -1 % 4 = -1, then 3. With a focused control, step n tries that control again,
        // last.
        const int i = ((at + (back ? -step : step)) % n + n) % n;
        dui::CControlUI* c = manager_->FindControl(order_[i].c_str());
        // A control inside a hidden group is not shown either.
        bool shown = c != nullptr && (focus_ || c->IsEnabled());
        for (dui::CControlUI* p = c; shown && p != nullptr; p = p->GetParent()) shown = p->IsVisible();
        if (shown) return c;
    }
    return nullptr;
}

void CFormKeys::Move(bool back) {
    dui::CControlUI* next = Next(back);
    if (next == nullptr) return;
    manager_->ShowFocusCues();
    if (focus_) focus_(next);
    else next->SetFocus();
}

bool CFormKeys::OnNotify(const dui::TNotifyUI& msg) {
    if (msg.sType != L"shiftdown" && msg.sType != L"shiftup") return false;
    Move(msg.sType == L"shiftup");
    return true;
}

bool CFormKeys::OnKeyDown(dui::WPARAM vk) {
    if (manager_ == nullptr) return false;
    if (vk == win::VK_TAB) {
        // Tab counts as taken even when Next finds no control.
        Move((win::GetKeyState(win::VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    if (vk == win::VK_ESCAPE && !cancel_.empty()) {
        dui::CControlUI* cancel = manager_->FindControl(cancel_.c_str());
        if (cancel == nullptr) return false;
        manager_->SendNotify(cancel, L"click");
        return true;
    }
    return false;
}
