// The progress window's bar and label.
#include <gtest/gtest.h>

#include "platform/toolkit/label.h"
#include "platform/toolkit/progress.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/windows.h"
#include "uninstaller/progress_wnd.h"

namespace {

using namespace uninstall;

// Drives a real progress window and reads its bar and label back. Values go in first through
// SetProgress and at last through the UM_UNINSTALL_PROGRESS message, and both ways must move the
// same two controls. The label is the value divided by three with the fraction dropped: 299 / 3 is
// 99.67 and shows 99%, so 100% needs the full 300.
TEST(UninstallerProgress, LabelIsAThirdOfTheValueAndFullOnlyAtTheEnd) {
    dui::CPaintManagerUI::SetInstance(win::GetModuleHandleW(nullptr));
    CShadowWnd::SetProgram(ShadowProgram::Uninstaller);
    auto wnd = std::make_unique<CUninstallerProgressWnd>();
    wnd->Create(0x10CF0000, 0x80, win::CW_USEDEFAULT);
    auto* label = static_cast<dui::CLabelUI*>(wnd->GetPaintManager()->FindControl(L"percentLbl"));
    auto* bar = static_cast<dui::CProgressUI*>(wnd->GetPaintManager()->FindControl(L"progress"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(bar, nullptr);
    const struct {
        // A value below zero is held at 0 in the bar and the label alike, as the row with -5
        // shows.
        int value, shown;
        const wchar_t* text;
    } cases[] = {{-5, 0, L"0%"}, {0, 0, L"0%"}, {147, 147, L"49%"}, {198, 198, L"66%"}, {299, 299, L"99%"}};
    for (const auto& c : cases) {
        wnd->SetProgress(c.value);
        EXPECT_EQ(label->GetText(), c.text) << c.value;
        EXPECT_EQ(bar->GetValue(), c.shown) << c.value;
    }
    // The worker's last step arrives as a message.
    win::SendMessageW(wnd->GetHWND(), UM_UNINSTALL_PROGRESS, 300, 0);
    EXPECT_EQ(label->GetText(), L"100%");
    EXPECT_EQ(bar->GetValue(), 300);
    EXPECT_EQ(bar->GetMaxValue(), 300);
    // wnd still owns the window object while the queue is drained below.
    win::SendMessageW(wnd->GetHWND(), win::WM_CLOSE, 0, 0);
    // The shadow closes on a posted message.
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

}  // namespace
