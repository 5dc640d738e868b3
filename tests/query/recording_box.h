#pragma once
// A stand-in for the search box: a real window that records every message the
// query layer sends it, reading handed-over texts and rows while it handles them,
// as the box does.

#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "query/result_entry.h"
#include "tests/support/quiet_box_window.h"

class CApp;

struct RecordedMessage {
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    std::wstring text;          // the handed-over text (mode icons, file not found) or lParam text
    std::vector<std::wstring> rows;  // shown texts of handed-over rows
    std::vector<ResultEntry> entries;  // the handed-over rows themselves
    bool hadRows = false;
};

class RecordingBox : public QuietBoxWindow {
public:
    explicit RecordingBox(CApp* app);
    ~RecordingBox() override;

    win::HWND GetHWND() const override { return hwnd_; }

    // Messages of the program's own range (WM_USER and above), in order.
    std::vector<RecordedMessage> Messages() const;
    // Those of one kind.
    std::vector<RecordedMessage> Messages(win::UINT message) const;
    void Clear();

private:
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void Record(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    CApp* app_;
    win::HWND hwnd_ = nullptr;
    std::vector<RecordedMessage> messages_;
};
