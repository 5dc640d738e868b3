#pragma once
// CUninstallerProgressWnd: the 388×38 bar behind which the removal runs; once
// the worker is done, the bar gives way to the end button.
#include <atomic>
#include <string>

#include "ui/base_shadow_wnd.h"

namespace dui {
class CProgressUI;
class CLabelUI;
}

namespace uninstall {

// Posted by the worker: wParam is the new value (300: the removal is complete).
constexpr win::UINT UM_UNINSTALL_PROGRESS = win::WM_USER + 0x101;
// Posted by the worker after its last step; lParam, when not null, is a
// std::wstring the window takes: what the end bar says instead of its picture.
constexpr win::UINT UM_UNINSTALL_DONE = win::WM_USER + 0x102;
// The toolkit timer on the progress control that shows the end button once done.
constexpr win::UINT TIMER_UNINSTALL_PROGRESS = 1;
constexpr int kUninstallProgressMax = 300;

class CUninstallerProgressWnd : public CBaseShadowWnd {
public:
    CUninstallerProgressWnd();

    const wchar_t* GetWindowClassName() const override { return L"更新窗口"; }
    void InitWindow() override;
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    dui::CDuiString GetSkinFile() override { return layout_; }
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    // Closing it any way ends the loop: the program has no other window by then.
    dui::LRESULT OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    // The bar's value (negative counts as 0) and the label v / 3 percent, on the UI thread.
    void SetProgress(int value);
    // The bar full and the label "100%".
    void SetComplete();
    void SetDone() { done_ = true; }
    // What the end button says instead of its picture (empty: the picture).
    void SetEndText(const std::wstring& text) { endText_ = text; }
    bool IsDone() const { return done_; }

private:
    std::wstring layout_;
    dui::CProgressUI* progress_ = nullptr;
    dui::CLabelUI* percent_ = nullptr;
    std::atomic<bool> done_{false};
    std::wstring endText_;
};

}  // namespace uninstall
