/*
 * Runs the installer's first stage: it collects the install folder and the options, checks them
 * and starts the unpacking thread. Clicks in the ready bar, the path bar and the options menu can
 * end in the choice panel's Notify, where the install begins. Moves of the panel or the path bar
 * are reported to the ready bar, which shifts the group's origin and arranges the members again.
 * The options live in the choice panel; an open menu shows a copy and writes it back on closing.
 * StartInstall fills the shared context before the thread starts.
 */
#include "installer/option_wnds.h"

#include "core/default_browser.h"
#include "core/log.h"
#include "installer/folder_dialog.h"
#include "installer/invitation_wnd.h"
#include "installer/progress_wnd.h"
#include "installer/unpack.h"
#include "platform/win32/paths.h"
#include "installer/window_group.h"
#include "installer/window_keeper.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/option.h"
#include "platform/win32/files.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/regions.h"
#include "platform/win32/shell.h"

namespace {

// Holds no scheme, because MakerPage adds it in front when a page is asked for.
const wchar_t kMakerHost[] = L"www.tarnel.com";

}  // namespace

std::wstring DefaultInstallFolder() {
    wchar_t folder[win::MAX_PATH] = {};
    // Always there on the system the installer was made for; here it may not be yet.
    win::SHGetSpecialFolderPathW(nullptr, folder, win::CSIDL_PROGRAM_FILES, TRUE);
    // The buffer starts zeroed, so a failed lookup gives an empty string.
    return folder;
}

// The path must begin with a slash, since it is appended directly to the host. Null gives the bare
// host, which the options menu uses for its about entry.
std::wstring MakerPage(const wchar_t* path) {
    if (!path) return kMakerHost;
    return std::wstring(L"https://") + kMakerHost + path;
}

// The browser's program and its parameters both come from StartOfBrowser, so the address itself is
// not what ShellExecuteW is asked to open.
void OpenInDefaultBrowser(const std::wstring& address) {
    const BrowserStart start = StartOfBrowser(GetDefaultBrowserPath(), address);
    win::ShellExecuteW(nullptr, L"open", start.program.c_str(), start.parameters.c_str(), nullptr, win::SW_SHOWNORMAL);
}

// ---- choice panel ----

void CInstallerChoiceWnd::InitWindow() {
    SetShadowImageForRoot(&m_PaintManager, L"all", this);
    if (auto* b = static_cast<dui::CButtonUI*>(m_PaintManager.FindControl(L"invitation"))) {
        b->SetBkImage(L"res='150' restype='PNG'");
        b->SetToolTip(L"柯洛桌面K");
    }
    if (auto* logo = m_PaintManager.FindControl(L"logoLbl")) logo->SetBkImage(L"res='165' restype='PNG'");
}

// While the menu's window exists, its check box is newer than agree, which is written only when
// the menu closes. The pointer can outlast the window, so the handle is tested as well.
bool CInstallerChoiceWnd::LicenceAccepted() const {
    if (menu_ && menu_->GetHWND() && win::IsWindow(menu_->GetHWND())) return menu_->IsChecked(L"check");
    return agree;
}

void CInstallerChoiceWnd::OpenPage(const wchar_t* page) { OpenInDefaultBrowser(MakerPage(page)); }

// Also called by the ready bar, the path bar and the options menu with their own messages, so the
// sender may be a control of another window. The names tested here must therefore be distinct
// across all four windows.
void CInstallerChoiceWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"return" || (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"installer")) {
        // A return goes by the stored agree, while a click on the install button asks an open menu
        // first.
        const bool accepted = msg.sType == L"return" ? agree : LicenceAccepted();
        if (accepted) {
            if (Context()) Context()->openHelp = openHelp;
            StartInstall();
        } else {
            win::MessageBoxW(nullptr, L"请先同意安装协议", L"提示", win::MB_OK);
        }
    } else if (msg.sType == L"click" && msg.pSender) {
        const std::wstring name = msg.pSender->GetName();
        if (name == L"path") {
            ShowPathBar();
        } else if (name == L"invitation") {
            // A new menu is made on each click. It needs its partner before Create so that its
            // InitWindow can find the panel for its position and check marks.
            auto* menu = KeepWindow(new CInstallerTrayWnd);
            menu->SetPartner(this);
            menu->SetContext(Context());
            menu->Create(L"TrayWnd", 0x180);
            menu_ = menu;
            menu->ShowWindow(true, false);
        } else if (name == L"choiceFileB") {
            BrowseInstallFolder();
        } else if (name == L"agree") {
            OpenPage(L"/xieyi.php");
        } else if (name == L"helpDoc") {
            OpenPage(L"/help.html");
        }
    }
    CXMLWnd::Notify(msg);
}

dui::LRESULT CInstallerChoiceWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // Only moves made while the group is linked are passed on; 1 tells the ready bar that the
    // choice panel moved. The message is sent, so the other windows have followed by the time this
    // returns.
    if (msg == win::WM_MOVE && Group() && Group()->linked && Partner() && Partner()->GetHWND())
        win::SendMessageW(Partner()->GetHWND(), UM_PANEL_MOVED, 1, reinterpret_cast<win::LPARAM>(GetHWND()));
    return CXMLWnd::HandleMessage(msg, wParam, lParam);
}

// Checks the folder, then replaces the first stage's windows with the progress and flash windows
// and starts the unpacking. Each refusal shows a message and returns before the group or the
// install folder is touched, so the user can pick another folder and try again.
void CInstallerChoiceWnd::StartInstall() {
    LogInfo(L" install starting.");
    InstallContext* context = Context();
    WindowGroup* group = Group();
    // Without a path bar, or with an empty one, the default folder is used.
    std::wstring folder = pathBar_ ? pathBar_->FolderText() : std::wstring();
    if (folder.empty()) folder = DefaultInstallFolder();
    // Everything the install writes down (links, autostart, the programs' own
    // paths) names the folder: one relative to where the installer runs is none.
    if (!IsRootedFolder(folder) || win::_waccess_s(folder.c_str(), 0) != 0) {
        // Reached for a relative path and for a folder that cannot be found; mode 0 of _waccess_s
        // asks only for existence, not for write access.
        win::MessageBoxW(GetHWND(), L"输入安装地址无效，请重新选择输入", L"错误", win::MB_OK);
        return;
    }
    // A backslash in a Linux folder's name is a letter of it, which the paths the
    // install stores for the programs (the autostart value in the registry) cannot
    // hold as text: such a folder is refused before anything is written.
    if (folder.find(win::kNameBackslash) != std::wstring::npos) {
        const std::wstring text = L"安装路径不能包含字符\"\\\"，请重新选择输入";
        LogError((text + L": " + win::ShownPath(folder)).c_str());
        win::MessageBoxW(GetHWND(), text.c_str(), L"错误", win::MB_OK);
        return;
    }
    // kelo and its uninstaller find nothing of theirs on a path longer than the
    // system's usual limit: such a folder is refused before anything is written.
    if (!ProgramPathsFit(folder)) {
        // Counted as the user wrote the folder, not in the programs' own form.
        const std::wstring typed = pathBar_ && !pathBar_->TypedText().empty() ? pathBar_->TypedText() : win::ShownPath(folder);
        const std::wstring text = L"安装路径过长, 请选择不超过" + std::to_wstring(LongestTypedFolder(folder, typed)) +
                                  L"个字符的文件夹";
        LogError((text + L": " + win::ShownPath(folder)).c_str());
        win::MessageBoxW(GetHWND(), text.c_str(), L"错误", win::MB_OK);
        return;
    }
    // The old windows leave the group here, so that ArrangeGroup below places only the two new
    // ones.
    if (group) group->members.clear();
    context->installFolder = folder;
    // A menu still open holds the choice as the user left it.
    if (menu_ && menu_->GetHWND() && win::IsWindow(menu_->GetHWND())) autostart = menu_->IsChecked(L"startChk");
    context->autostart = autostart;

    auto* progress = KeepWindow(new CInstallerStartWnd);
    progress->SetInstallPath(folder);
    progress->SetContext(context);
    progress->Create(L"安装窗口", 0x180);
    // Switched off while the new windows are created and placed, because placing them causes
    // WM_MOVE, and a linked group would answer such moves by arranging itself again.
    if (group) group->linked = false;

    auto* flash = KeepWindow(new CInstallerFlashWnd);
    flash->openHelp = openHelp;
    flash->autostart = autostart;
    flash->SetContext(context);
    flash->SetPartner(progress);
    flash->SetInstallPath(folder);
    // Each of the two windows gets the other as partner, so this link can be set only once the
    // flash window exists.
    progress->SetPartner(flash);
    flash->Create(L"flashWnd", 0x100);

    if (group) {
        group->Add(progress->GetHWND(), 0, 0);
        // The flash window takes the choice panel's place, 45 pixels below the top bar.
        group->Add(flash->GetHWND(), 0, 45);
        ArrangeGroup(*group);
    }
    progress->ShowShadow();
    progress->ShowWindow(true, false);
    flash->ShowWindow(true, false);
    if (group) group->linked = true;

    // Set before the thread exists; set afterwards, it could overwrite the result of a thread that
    // had already ended.
    context->unpackState = UnpackState::Running;
    // The thread gets a bare pointer, so the context has to outlive it. RunInstaller joins the
    // thread after the message loop, and the context's destructor does so too.
    context->unpackThread = std::thread(InstallThreadProc, context);

    // Closing is posted because this code usually runs inside a Notify call of one of these
    // windows, which still has to return through them.
    PostClose();
    if (Partner()) Partner()->PostClose();
    if (pathBar_) pathBar_->PostClose();
    if (menu_) menu_->PostClose();
}

// The bar is made once; later clicks on the path button return at the guard.
void CInstallerChoiceWnd::ShowPathBar() {
    if (pathBarShown_) return;
    auto* bar = KeepWindow(new CInstallerPathBar);
    pathBar_ = bar;
    bar->SetContext(Context());
    // The partner is the panel's own partner, the ready bar, which receives the bar's moves and
    // leads its clicks back to this panel.
    bar->SetPartner(Partner());
    bar->Create(L"chioceWnd", 0x180);
    bar->SetFolderText(DefaultInstallFolder());
    if (WindowGroup* group = Group()) {
        // The offset 249 must match the one the ready bar subtracts when the path bar reports a
        // move.
        group->Add(bar->GetHWND(), 0, 249);
        ArrangeGroup(*group);
    }
    bar->ShowWindow(true, false);
    pathBarShown_ = true;
}

// The dialog starts from the folder now in the bar. A cancel leaves the text as it was.
void CInstallerChoiceWnd::BrowseInstallFolder() {
    if (!pathBar_) return;
    std::wstring picked;
    if (ChooseFolder(pathBar_->GetHWND(), L"从下面选文件夹目录:", pathBar_->FolderText(), &picked))
        pathBar_->SetFolderText(picked);
}

// ---- ready bar ----

void CInstallerReadyBar::InitWindow() {
    if (auto* b = static_cast<dui::CButtonUI*>(m_PaintManager.FindControl(L"installer")))
        b->SetHotImage(L"res='161' restype='PNG' corner='12,12,12,12' source='11,11,401,51'");
    SetShadowImageForRoot(&m_PaintManager, L"barCtn", this);
}

// Only the install click is passed on, to the choice panel that holds the checks and options;
// other notifications are dropped here.
void CInstallerReadyBar::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"installer" && choice_)
        choice_->Notify(msg);
}

// Turns the new position of one member back into the group's origin by subtracting that member's
// offset, then arranges the members from there. lParam carries the handle of the moved window.
dui::LRESULT CInstallerReadyBar::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == UM_PANEL_MOVED && Group()) {
        WindowGroup& group = *Group();
        win::RECT rc{};
        win::GetWindowRect(reinterpret_cast<win::HWND>(lParam), &rc);
        if (wParam == 1) {
            // A choice panel now at top 345 gives the origin 300, which puts the path bar at 549.
            group.MoveOrigin(rc.left, rc.top - 45);
            ArrangeGroup(group);
        } else if (wParam == 2 && choice_ && choice_->PathBarShown()) {
            // The reverse case: a path bar at top 549 gives the same origin 300, and the choice
            // panel goes to 345.
            group.MoveOrigin(rc.left, rc.top - 249);
            ArrangeGroup(group);
        }
    }
    return CXMLWnd::HandleMessage(msg, wParam, lParam);
}

// ---- path bar ----

void CInstallerPathBar::InitWindow() {
    auto* bar = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"barCtn"));
    if (bar) {
        // The layout's own content of barCtn is replaced by a label, a framed edit and the change
        // button. Their names matter: choiceFileL is looked up by the methods below, and
        // choiceFileB is the click the choice panel answers with the folder dialog.
        bar->RemoveAll();
        bar->ApplyAttributeList(L"inset=\"0,5,0,0\"");
        auto* label = new dui::CLabelUI;
        bar->Add(label);
        label->ApplyAttributeList(L"text=\"安装路径:\" width=\"60\" height=\"20\" textcolor=\"#FF0E83ff\" padding=\"10,4,0,0\"");
        auto* box = new dui::CHorizontalLayoutUI;
        bar->Add(box);
        box->ApplyAttributeList(L"name=\"choiceFileCtn\" width=\"250\" height=\"26\" inset=\"3,2,3,2\" padding=\"0,2,0,0\" bordersize=\"1\" bordercolor=\"#FFD0D8E0\"");
        auto* edit = new dui::CEditUI;
        box->Add(edit);
        edit->ApplyAttributeList(L"name=\"choiceFileL\" textpadding=\"5,0,0,0\" textcolor=\"#ff333333\"");
        // Applied second, so this text colour replaces the one given just before.
        edit->ApplyAttributeList(L"textcolor=\"#ff404040\"");
        edit->SetMaxChar(dui::kPathMaxChar);
        // Stays disabled until EnableEditAt sees a click on it.
        edit->SetEnabled(false);
        auto* change = new dui::CButtonUI;
        bar->Add(change);
        change->ApplyAttributeList(L"name=\"choiceFileB\" width=\"30\" height=\"24\" text=\"更改\" font=\"0\" textcolor=\"#FF0E83ff\" hottextcolor=\"#ff009fff\" padding=\"25,4,0,0\"");
    }
    SetShadowImageForRoot(&m_PaintManager, L"barCtn", this);
}

// Gives the path in the form the file functions take, converted from the text on screen.
// StartInstall checks and installs to this form.
std::wstring CInstallerPathBar::FolderText() {
    auto* edit = m_PaintManager.FindControl(L"choiceFileL");
    return edit ? win::PathFromShown(edit->GetText()) : std::wstring();
}

// The text exactly as shown, without conversion; StartInstall needs it to state a length limit in
// the characters the user typed.
std::wstring CInstallerPathBar::TypedText() {
    auto* edit = m_PaintManager.FindControl(L"choiceFileL");
    return edit ? edit->GetText() : std::wstring();
}

// The counterpart of FolderText: it converts to the shown form, which FolderText converts back.
void CInstallerPathBar::SetFolderText(const std::wstring& folder) {
    if (auto* edit = m_PaintManager.FindControl(L"choiceFileL")) edit->SetText(win::ShownPath(folder));
}

// Clicks and returns reach the choice panel by way of the ready bar, so a return typed in this
// edit starts the install. The bar's own base class sees only what is not passed on.
void CInstallerPathBar::Notify(dui::TNotifyUI& msg) {
    auto* ready = static_cast<CInstallerReadyBar*>(Partner());
    if ((msg.sType == L"click" || msg.sType == L"return") && ready && ready->ChoicePanel())
        ready->ChoicePanel()->Notify(msg);
    else
        CXMLWnd::Notify(msg);
}

// A move is reported with 2, which tells the ready bar to subtract this bar's offset. A mouse
// press is first used to enable the edit and then goes to the base class, which finds it enabled.
dui::LRESULT CInstallerPathBar::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_MOVE && Group() && Group()->linked && Partner() && Partner()->GetHWND())
        win::SendMessageW(Partner()->GetHWND(), UM_PANEL_MOVED, 2, reinterpret_cast<win::LPARAM>(GetHWND()));
    else if (msg == win::WM_LBUTTONDOWN)
        EnableEditAt(win::POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
    return CXMLWnd::HandleMessage(msg, wParam, lParam);
}

void CInstallerPathBar::EnableEditAt(win::POINT pt) {
    auto* edit = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"choiceFileL"));
    if (!edit) return;
    const win::RECT& rc = edit->GetPos();
    // PtInRect leaves out the right and bottom edges, so a click exactly on those does not enable
    // the edit.
    if (win::PtInRect(&rc, pt)) {
        edit->SetEnabled(true);
        edit->SetTextColor(0xff484848);
    }
}

// ---- options menu ----

void CInstallerTrayWnd::InitWindow() {
    if (CShadowWnd* shadow = GetShadow()) shadow->SetImage(L"res='159' restype='PNG' corner='10,10,10,10'");
    for (const wchar_t* name : {L"aboutkelo", L"invatationkelo"})
        if (auto* b = m_PaintManager.FindControl(name))
            b->ApplyAttributeList(L"hottextcolor=\"#ffcccccc\" pushedtextcolor=\"#ffcccccc\"");
    CInstallerChoiceWnd* choice = Choice();
    if (choice && choice->GetHWND()) {
        win::RECT rc{};
        win::GetWindowRect(choice->GetHWND(), &rc);
        // Opens the menu 10 pixels to the right of the choice panel with their tops level: a panel
        // whose right edge is at 800 puts it at 810.
        win::SetWindowPos(GetHWND(), win::HWND_TOP, rc.right + 10, rc.top, 140, 155, win::SWP_SHOWWINDOW);
    }
    // The order must match names below, since both arrays are read with the same index. Without a
    // choice panel all three options appear checked.
    const bool states[] = {choice ? choice->agree : true, choice ? choice->openHelp : true,
                           choice ? choice->autostart : true};
    const wchar_t* const names[] = {L"check", L"helpChk", L"startChk"};
    for (int i = 0; i < 3; ++i) {
        if (auto* box = static_cast<dui::COptionUI*>(m_PaintManager.FindControl(names[i]))) {
            box->SetNormalImage(L"res='112' restype='PNG'");
            box->SetSelectedImage(L"res='111' restype='PNG'");
            box->Selected(states[i], false);
        }
    }
}

// A box that cannot be found counts as not checked.
bool CInstallerTrayWnd::IsChecked(const wchar_t* name) {
    auto* box = static_cast<dui::COptionUI*>(m_PaintManager.FindControl(name));
    return box && box->IsSelected();
}

// The menu handles its two text entries itself and passes other clicks on to the choice panel.
void CInstallerTrayWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType != L"click" || !msg.pSender) return;
    const std::wstring name = msg.pSender->GetName();
    if (name == L"aboutkelo") {
        OpenInDefaultBrowser(MakerPage(nullptr));
        PostClose();
    } else if (name == L"invatationkelo") {
        auto* box = KeepWindow(new CInvatationWnd);
        box->Create(L"invitationWnd", 0x100);
        win::RECT rc{};
        win::GetWindowRect(GetHWND(), &rc);
        // Overrides the centred position from the box's InitWindow and puts it 10 pixels below the
        // menu, aligned left. SWP_NOSIZE makes the zero width and height irrelevant.
        win::SetWindowPos(box->GetHWND(), nullptr, rc.left, rc.bottom + 10, 0, 0, win::SWP_NOSIZE);
        box->ShowWindow(true, false);
        PostClose();
    } else if (Choice()) {
        Choice()->Notify(msg);
    }
}

dui::LRESULT CInstallerTrayWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // Losing the focus closes the menu, except when the cursor is over its shadow: the shadow is a
    // window of its own, and a click there should not dismiss the menu.
    if (msg == win::WM_KILLFOCUS && !IsCursorOverShadow()) PostClose();
    else if (msg == win::WM_MOUSEMOVE || msg == win::WM_LBUTTONDOWN) win::SetCursor(win::LoadCursorW(nullptr, win::IDC_ARROW));
    return CXMLWnd::HandleMessage(msg, wParam, lParam);
}

// Writes the check marks back to the choice panel before the base class goes on with closing,
// while the controls can still be read. The next menu starts from these values.
dui::LRESULT CInstallerTrayWnd::OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    if (CInstallerChoiceWnd* choice = Choice()) {
        choice->agree = IsChecked(L"check");
        choice->openHelp = IsChecked(L"helpChk");
        choice->autostart = IsChecked(L"startChk");
    }
    return CXMLWnd::OnClose(msg, wParam, lParam, bHandled);
}

bool CInstallerTrayWnd::IsCursorOverShadow() {
    CShadowWnd* shadow = GetShadow();
    // Without a shadow the answer is false, so any loss of focus closes the menu.
    if (!shadow) return false;
    win::POINT pt{};
    win::GetCursorPos(&pt);
    win::RECT rc{};
    win::GetWindowRect(shadow->GetHWND(), &rc);
    // All four edges count as inside, unlike with PtInRect.
    return pt.x >= rc.left && pt.x <= rc.right && pt.y >= rc.top && pt.y <= rc.bottom;
}
