#pragma once
// A box window whose operations do nothing: test boxes that record only what
// reaches their window start from it and override what they need.
#include "core/ui_hooks.h"

class QuietBoxWindow : public IBoxWindow {
public:
    void ShowConfirm(int, const std::wstring&, unsigned, const std::wstring&) override {}
    void SetBorderSkin(int) override {}
    void ApplyBorder(int) override {}
    void ApplyTransparency(int) override {}
    void InitWindow() override {}
    void ShowUserPanel(int, bool, bool) override {}
    void RemoveTrayIcon() override {}
    void Close() override {}
    void SaveRect() override {}
};
