// Memo windows: small yellow notes on the desktop (class "memo", an inline layout),
// each stored in the per-user database under an id of its own with its rectangle,
// its two flags and its text. CMemoManager keeps the memos of the run, limits them to
// ten and places new ones. A memo is saved 200 ms after its last move and about 2.2 s
// after its last change of text, each memo on its own pause; the save itself runs on the UI thread, so a memo that
// was closed meanwhile is never written back.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/local_db.h"
#include "ui/base_shadow_wnd.h"

class CApp;
class CMemoManager;

namespace dui {
class CRichEditUI;
}

// A new id: a GUID as 32 hexadecimal digits (the third group in lower case); empty
// when no GUID can be made.
std::string MakeGuidText();

class CMemoWnd : public CBaseShadowWnd {
public:
    explicit CMemoWnd(CMemoManager* manager);

    const wchar_t* GetWindowClassName() const override { return L"memo"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    void SetId(const std::string& id) { id_ = id; }
    std::string GetId() const { return id_; }
    bool HeadFlag() const { return head_; }
    bool SetFlag() const { return set_; }
    void SetFlags(bool head, bool set) {
        head_ = head;
        set_ = set;
    }
    void MarkSet() { set_ = true; }
    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    dui::CRichEditUI* GetEdit() const { return edit_; }
    // The row as the window is now.
    MemoRecord Record() const;
    bool IsClosed() const { return closed_; }
    // Restored: the stored size stays until the text needs more room.
    void KeepStoredSize() { keepStoredSize_ = true; }
    // While a stored memo is put back, its moves and its text start no save.
    void SetRestoring(bool restoring) { restoring_ = restoring; }
    // A move or change of text since the row was last written: its save is still to
    // come (or, once the exit stopped the save, left to the exit's own writing).
    bool SavePending() const;
    // The keyboard goes to this memo's text.
    void TakeKeyboard();

    // The add button: this memo becomes a head memo and a new memo is made from it.
    void HandleAddClick();

private:
    ~CMemoWnd() override = default;
    void StartSave(bool typing);
    void SaveNow();

    std::wstring layout_;
    CMemoManager* manager_;
    bool head_ = false;
    bool set_ = false;
    bool closed_ = false;
    bool keepStoredSize_ = false;
    bool restoring_ = false;
    bool settingText_ = false;
    std::string id_;
    int lastContentHeight_ = 0;
    dui::CRichEditUI* edit_ = nullptr;
    // Raised by each move and each change of text: only the worker started by the last
    // event of its kind on this memo saves it.
    std::atomic<long> moveCounter_{0};
    std::atomic<long> typingCounter_{0};
    // The counters as they were at the last write of the row (on the window's thread).
    long movesWritten_ = 0;
    long changesWritten_ = 0;
};

class CMemoManager {
public:
    static constexpr int kMaxMemos = 10;

    explicit CMemoManager(CApp* app);
    CApp* GetApp() const { return app_; }

    // Makes, places and shows a new memo (from: the memo whose add button asked); null,
    // after the limit message, when ten are counted. No other memo is touched.
    CMemoWnd* CreateMemo(CMemoWnd* from);
    void PlaceNewMemo();
    // Deletes the memo's row and takes it out of the list.
    void RemoveMemo(CMemoWnd* memo);
    // A stored memo back at its rectangle; neither the count nor the newest memo change.
    CMemoWnd* RestoreMemo(const MemoRecord& record);
    // Every memo window of the list that still exists, written now.
    void SaveAll();

    CMemoWnd* Newest() const { return newest_; }
    // The newest memo while its window exists, else null.
    CMemoWnd* LiveNewest() const;
    int GetCount() const { return count_; }
    void SetCount(int count) { count_ = count; }
    const std::vector<CMemoWnd*>& List() const { return list_; }

    // Where the next memo goes: n memos are counted, previous is the window rectangle
    // of the memo at list position n - 1 (when there is one); cascade is read and moved on.
    static win::POINT NewMemoPosition(int n, const win::RECT* previous, win::RECT& cascade, int cx, int cy);

private:
    win::HWND CreateWindowFor(CMemoWnd* memo, bool visible);

    CApp* app_;
    CMemoWnd* newest_ = nullptr;
    int count_ = 0;
    std::vector<CMemoWnd*> list_;
    std::vector<CMemoWnd*> made_;  // every memo of the run, closed ones too
    win::RECT cascade_{};
};

// Installs the memo hooks of the start, the end and the note keyword.
void InstallMemoWindows();
