/*
 * Lets the user walk the file system in a modal dialog and hands back the folder that was
 * confirmed. Typed paths, the up button and the subfolder buttons lead to Show, which moves to a
 * folder only if it exists and then refills the edit and the list. The last folder accepted is the
 * dialog's state, and ChooseFolder reads it after the modal loop and before deleting the dialog.
 */
#include "installer/folder_dialog.h"

#include <algorithm>

#include "core/file_utils.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/win32/files.h"
#include "ui/base_shadow_wnd.h"

namespace {

// The control names are the link to the code: InitWindow, Typed and Show look up title, folderEdt
// and folders, while Notify tells the buttons apart by name.
const wchar_t kLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,300" roundcorner="8,8" caption="0,0,0,30">
  <Font name="微软雅黑" size="13"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,6,10,10" childpadding="6">
    <Label name="title" height="22" textcolor="#FF0E83ff"/>
    <Edit name="folderEdt" height="24" textcolor="#ff404040" bordersize="1" bordercolor="#FFD0D8E0" textpadding="4,0,0,0"/>
    <VerticalLayout name="folders" vscrollbar="true" bordersize="1" bordercolor="#FFE4E8EC" inset="2,2,2,2"/>
    <HorizontalLayout height="26" childpadding="8">
      <Button name="up" width="60" text="上一级" textcolor="#FF0E83ff" bordersize="1" bordercolor="#FFD0D8E0"/>
      <Control/>
      <Button name="ok" width="60" text="确定" textcolor="#FFFFFFFF" bkcolor="#FF0E83ff"/>
      <Button name="cancel" width="60" text="取消" textcolor="#FF666666" bordersize="1" bordercolor="#FFD0D8E0"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Passed to Close and compared with ShowModal's answer; any answer other than kPicked counts as no
// choice.
constexpr win::UINT kPicked = 1;
constexpr win::UINT kCancelled = 2;

// folder_ is replaced only by a path that IsFolder accepts. The edit may hold something else until
// return or ok is used.
class CFolderDialog : public CBaseShadowWnd {
public:
    CFolderDialog(const wchar_t* title, const std::wstring& start)
        : CBaseShadowWnd(ShadowProgram::Installer), title_(title ? title : L""), folder_(start) {
        SetLayout(kLayout);
    }
    const wchar_t* GetWindowClassName() const override { return L"FolderDialog"; }
    void InitWindow() override {
        if (CShadowWnd* shadow = GetShadow()) shadow->SetImage(L"res='159' restype='PNG' corner='20,20,20,20'");
        if (auto* t = m_PaintManager.FindControl(L"title")) t->SetText(title_);
        if (auto* edit = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"folderEdt")))
            edit->SetMaxChar(dui::kPathMaxChar);
        CenterWindow();
        // Show would ignore a start folder that does not exist, so the nearest existing one is
        // looked up first.
        Show(NearestFolder(folder_));
    }
    // Return only moves to the typed folder, while ok takes the typed text as the final choice
    // without a return before it. A subfolder's path is joined from the button's text before Show
    // empties the list holding that button.
    void Notify(dui::TNotifyUI& msg) override {
        if (msg.sType == L"return") {
            Show(Typed());
        } else if (msg.sType == L"click" && msg.pSender) {
            const std::wstring name = msg.pSender->GetName();
            if (name == L"up") Show(ParentFolder(folder_));
            else if (name == L"ok") Finish(Typed());
            else if (name == L"cancel") Close(kCancelled);
            else if (name == L"sub") Show(JoinPath(folder_, msg.pSender->GetText().c_str()));
        }
    }
    const std::wstring& Folder() const { return folder_; }

private:
    // The edit holds the path in its shown form, so it is converted back before any file call uses
    // it.
    std::wstring Typed() {
        auto* edit = m_PaintManager.FindControl(L"folderEdt");
        return edit ? win::PathFromShown(edit->GetText()) : folder_;
    }
    static bool IsFolder(const std::wstring& path) {
        const win::DWORD a = win::GetFileAttributesW(path.c_str());
        // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set and would pass
        // the directory test for a missing path.
        return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
    }
    // The folder, or the nearest one above it that exists (a typed folder may not
    // be there yet); the home folder when none is.
    static std::wstring NearestFolder(std::wstring folder) {
        for (;;) {
            if (IsFolder(folder)) return folder;
            const std::wstring up = ParentFolder(folder);
            // ParentFolder returns its argument unchanged at a root, which is what ends this loop.
            if (up == folder) return win::PathFromShown(L"~");
            folder = up;
        }
    }
    void Finish(const std::wstring& folder) {
        // The dialog stays open on a path that is no folder, and Show puts the last accepted
        // folder back into the edit.
        if (!IsFolder(folder)) return Show(folder_);
        folder_ = folder;
        Close(kPicked);
    }
    // A path that is no folder leaves folder_ alone, but the edit and the list are still refreshed
    // from it.
    void Show(const std::wstring& folder) {
        if (IsFolder(folder)) folder_ = folder;
        if (auto* edit = m_PaintManager.FindControl(L"folderEdt")) edit->SetText(win::ShownPath(folder_));
        auto* list = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"folders"));
        if (!list) return;
        list->RemoveAll();
        for (const std::wstring& sub : ListSubfolders(folder_)) {
            auto* b = new dui::CButtonUI;
            list->Add(b);
            b->ApplyAttributeList(L"name=\"sub\" height=\"22\" align=\"left\" textpadding=\"6,0,0,0\" "
                                  L"textcolor=\"#ff404040\" hotbkcolor=\"#FFE6F1FF\"");
            b->SetText(sub);
        }
    }

    std::wstring title_;
    std::wstring folder_;
};

}  // namespace

std::vector<std::wstring> ListSubfolders(const std::wstring& folder) {
    std::vector<std::wstring> names;
    win::WIN32_FIND_DATAW found{};
    win::HANDLE find = win::FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already delivered the first entry, so the loop handles an entry before it
    // asks for the next. Files match the wildcard too and are dropped by the attribute test.
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.push_back(name);
    } while (win::FindNextFileW(find, &found));
    win::FindClose(find);
    // Compares character codes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// Trailing separators are dropped first, so "C:\a\b\" gives "C:\a". "C:\" shrinks to "C:", has no
// separator left and comes back unchanged.
std::wstring ParentFolder(const std::wstring& folder) {
    std::wstring f = folder;
    while (f.size() > 1 && (f.back() == L'\\' || f.back() == L'/')) f.pop_back();
    const size_t at = f.find_last_of(L"\\/");
    if (at == std::wstring::npos) return folder;
    // The separator is the root itself: "/home" gives "/".
    if (at == 0) return f.substr(0, 1);
    // Keeps the backslash, so "C:\a" gives "C:\"; a bare "C:" would mean the current folder of
    // that drive.
    if (at == 2 && f[1] == L':') return f.substr(0, 3);
    return f.substr(0, at);
}

bool ChooseFolder(win::HWND owner, const wchar_t* title, const std::wstring& start, std::wstring* picked) {
    auto* dialog = new CFolderDialog(title, start);
    dialog->Create(owner, L"folderWnd", 0x96000000, 0x180, win::CW_USEDEFAULT, win::CW_USEDEFAULT, 320, 300);
    // The zeros are ignored because of the two flags; only the topmost state changes.
    win::SetWindowPos(dialog->GetHWND(), win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    dialog->ShowWindow(true, true);
    const bool ok = dialog->ShowModal() == kPicked;
    // Left untouched when the user cancels, so the caller keeps its earlier value.
    if (ok && picked) *picked = dialog->Folder();
    delete dialog;
    return ok;
}
