// A layout window for the toolkit's tests: records the notifications it gets
// and a few window messages, and pumps the thread's queue on request.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/toolkit.h"

namespace dui_test {

// Dispatches everything queued for this thread (posted messages, input, paints, due timers).
void Pump();

struct Note {
    std::wstring type;
    std::wstring sender;
    dui::WPARAM wParam;
};

class TestWnd : public dui::WindowImplBase {
public:
    explicit TestWnd(std::wstring layout) : layout_(std::move(layout)) {}

    const wchar_t* GetWindowClassName() const override { return L"ToolkitTestWnd"; }
    dui::CDuiString GetSkinFolder() override { return L""; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    void InitWindow() override { ++inits; }
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;

    // Notifications of these types, "type:sender" each, in order.
    std::vector<std::wstring> Types(const std::vector<std::wstring>& only = {}) const;
    void Clear() { notes.clear(); }
    // Screen point at the centre of a control.
    win::POINT Centre(const wchar_t* name);
    dui::CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }

    std::vector<Note> notes;
    std::vector<dui::WPARAM> timers;
    int inits = 0;
    int parentNotifies = 0;

private:
    std::wstring layout_;
};

}  // namespace dui_test
