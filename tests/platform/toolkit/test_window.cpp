/*
 * Feeds a test window's traffic into lists a test can read afterwards: Pump dispatches the queue,
 * both handlers record what arrives before passing it to the base class, and Types turns the notes
 * into strings in arrival order.
 */
#include "tests/platform/toolkit/test_window.h"

#include <algorithm>

namespace dui_test {

void Pump() {
    win::MSG msg{};
    // The guard ends the loop after 10000 messages even if handling them keeps queuing more.
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

void TestWnd::Notify(dui::TNotifyUI& msg) {
    notes.push_back(Note{msg.sType, msg.pSender ? msg.pSender->GetName() : std::wstring(), msg.wParam});
    dui::WindowImplBase::Notify(msg);
}

dui::LRESULT TestWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_PARENTNOTIFY && (wParam & 0xFFFF) == win::WM_LBUTTONDOWN) ++parentNotifies;
    if (msg == win::WM_TIMER) timers.push_back(wParam);
    return dui::WindowImplBase::HandleMessage(msg, wParam, lParam);
}

std::vector<std::wstring> TestWnd::Types(const std::vector<std::wstring>& only) const {
    std::vector<std::wstring> out;
    for (const Note& n : notes)
        if (only.empty() || std::find(only.begin(), only.end(), n.type) != only.end())
            out.push_back(n.type + L":" + n.sender);
    return out;
}

win::POINT TestWnd::Centre(const wchar_t* name) {
    dui::CControlUI* c = Find(name);
    // An unknown name gives an empty rectangle, so the result is the client area's top left
    // corner.
    dui::RECT rc = c ? c->GetPos() : dui::RECT{0, 0, 0, 0};
    win::POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    win::ClientToScreen(hwnd_, &p);
    return p;
}

}  // namespace dui_test
