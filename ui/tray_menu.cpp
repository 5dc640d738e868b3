/*
 * Builds and runs the tray's popup menu, from its text description to the command a click carries
 * out. ParseList turns the description into nested items, InitWindow makes a row of each with the
 * id as its tag, and PlaceRect works out where the window goes. Pointing at a row with a submenu
 * opens another CTrayMenuWnd, linked through parent_ and submenu_. Clicks in a submenu are handed
 * up to the top menu, which holds the listener, and losing the focus closes the chain from the
 * top. Each menu window deletes itself in OnFinalMessage.
 */
#include "ui/tray_menu.h"

#include "core/app.h"
#include "core/log.h"
#include "core/window_messages.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/list.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"
#include "platform/win32/shell.h"
#include "ui/about_wnd.h"
#include "ui/box_openers.h"
#include "ui/box_wnd.h"

namespace {

// Shorter texts come back whole; longer ones are cut at the limit.
std::wstring Bounded(const std::wstring& text) { return text.substr(0, kMenuTextLimit); }

// Reading stops at the first other character: "12abc" gives 12 and " -5" gives -5. Text without
// leading digits gives 0, which RunCommand does not know.
int LeadingNumber(const std::wstring& text) {
    // As the description's ids were always read: leading blanks, a sign, digits.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Tested after every digit, so value cannot overflow however long the text is. 2147483648
        // gives 0, with or without a minus sign.
        if (value > 0x7FFFFFFFLL) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

// One list of the description, from pos; pos ends after the list's "}".
bool ParseList(const std::wstring& t, size_t& pos, std::vector<TrayMenuItem>& items) {
    const size_t n = t.size();
    while (pos < n) {
        if (t[pos] != L'[') {
            ++pos;
            // A closing brace right after a skipped character ends the list, so "{}" gives an
            // empty one.
            if (pos < n && t[pos] == L'}') {
                ++pos;
                return true;
            }
            continue;
        }
        const size_t close = t.find(L']', pos + 1);
        if (close == std::wstring::npos) return false;
        TrayMenuItem item;
        item.label = Bounded(t.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        if (pos >= n) return false;
        if (t[pos] != L'=') continue;  // the item is dropped
        ++pos;
        if (pos < n && t[pos] == L'{') {
            item.hasSubmenu = true;
            // The nested call starts on the opening brace and skips it like any character that
            // begins no label. It leaves pos behind the closing brace, where this item's own id
            // stands.
            if (!ParseList(t, pos, item.submenu)) return false;
        }
        // An id has to be followed by an icon, a comma or a closing brace. One that runs to the
        // end of the text fails, and its item is not added.
        const size_t end = t.find_first_of(L"(,}", pos);
        if (end == std::wstring::npos) return false;
        item.id = LeadingNumber(Bounded(t.substr(pos, end - pos)));
        pos = end;
        if (t[pos] == L'(') {
            // An icon without its closing bracket takes the rest of the text, and pos then ends
            // the loop.
            const size_t iconEnd = t.find(L')', pos + 1);
            item.icon = Bounded(t.substr(pos + 1, iconEnd == std::wstring::npos ? std::wstring::npos : iconEnd - pos - 1));
            pos = iconEnd == std::wstring::npos ? n : iconEnd + 1;
        }
        items.push_back(std::move(item));
        if (pos < n && t[pos] == L'}') {
            ++pos;
            return true;
        }
    }
    return true;
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool PointIn(const win::RECT& r, win::POINT p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

// Drops the characters that steer ParseList, so a name such as "a]=b" becomes "ab" and cannot end
// its label early. An opening square bracket may stay: inside a label the parser looks only for
// the closing one.
std::wstring MenuSafeLabel(const std::wstring& name) {
    std::wstring out;
    for (wchar_t c : name)
        if (std::wstring(L"]=,{}()").find(c) == std::wstring::npos) out.push_back(c);
    return Bounded(out);
}

// ---- the commands ------------------------------------------------------------------

bool ContextMenuListener::OnMenuItemClick(dui::CControlUI* element) {
    if (element == nullptr) return false;
    // The tag is the item's id, stored by InitWindow.
    return RunCommand(static_cast<int>(element->GetTag()));
}

// True means the id is a known command, even if the box or app it needs is null; Notify then
// closes the menu. False leaves the menu open.
bool ContextMenuListener::RunCommand(int id) {
    switch (id) {
        case 1:
            if (box_) box_->ShowUserPanel(0x111, false, false);
            return true;
        case 3:
            if (box_) box_->ShowSettings(0);
            return true;
        case 4:
            if (app_) app_->ExitProgram();
            return true;
        case 5:
            if (box_) box_->ShowUserPanel(0, false, false);
            return true;
        case 6:
            if (box_) {
                box_->ShowUserPanel(-1, false, false);
                // Sent, not posted, so the box has dealt with it before the menu goes on to close.
                win::SendMessageW(box_->GetHWND(), UM_CLOSE_GUIDE, 0, 0);
            }
            return true;
        case 7:
            if (app_) app_->Logout();
            return true;
        case 21: {
            const std::wstring page = MakerSiteAddress(app_) + L"/help.html";
            const std::wstring browser = app_ ? app_->GetDefaultBrowser() : std::wstring();
            win::ShellExecuteW(nullptr, L"open", browser.c_str(), page.c_str(), nullptr, win::SW_SHOWNORMAL);
            return true;
        }
        case 22:
            if (box_) box_->ShowFeedback();
            return true;
        case 23: {
            auto* about = new CAboutWnd;
            about->SetApp(app_);
            about->Create(nullptr, L"aboutWnd", 0x10CF0000, 0x100, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                          win::CW_USEDEFAULT, win::CW_USEDEFAULT);
            about->ShowWindow(true, false);
            return true;
        }
        default:
            return false;  // 2 (the help submenu), 8 (the user's name) and unknown ids
    }
}

// ---- the menu window ---------------------------------------------------------------

CTrayMenuWnd::CTrayMenuWnd(CBoxWnd* owner, const std::wstring& description) : owner_(owner) {
    // Items read before the error are kept, so the menu may still show part of its rows.
    if (!ParseItems(description, items_)) LogError((L"Tray menu description has an error: " + description).c_str());
}

CTrayMenuWnd::CTrayMenuWnd(CBoxWnd* owner, const std::vector<TrayMenuItem>& items) : owner_(owner), items_(items) {}

bool CTrayMenuWnd::ParseItems(const std::wstring& text, std::vector<TrayMenuItem>& items) {
    size_t pos = 0;
    return ParseList(text, pos, items);
}

void CTrayMenuWnd::InitWindow() {
    list_ = static_cast<dui::CListUI*>(m_PaintManager.FindControl(L"menuList"));
    if (list_ == nullptr) return;
    // The rows are made as controls and their texts set as texts: a label is shown as
    // it stands, whatever its length or characters.
    for (const TrayMenuItem& item : items_) {
        auto* element = new dui::CListContainerElementUI;
        element->SetFixedHeight(kMenuRowHeight);
        auto* row = new dui::CHorizontalLayoutUI;
        row->SetFixedHeight(kMenuRowHeight);
        row->SetInset({4, 3, 0, 3});
        // The row and its children take no mouse input, so that pointing and clicking reach the
        // list element, which carries the tag.
        row->SetMouseEnabled(false);
        row->SetMouseChildEnabled(false);
        auto* icon = new dui::CControlUI;
        icon->SetFixedWidth(16);
        icon->SetFixedHeight(16);
        if (!item.icon.empty()) icon->SetBkImage(item.icon);
        auto* textPart = new dui::CVerticalLayoutUI;
        textPart->SetInset({10, 0, 0, 0});
        auto* name = new dui::CLabelUI;
        name->SetName(L"nameLbl");
        name->SetFont(0);
        name->SetAttribute(L"endellipsis", L"true");
        name->SetAttribute(L"align", L"vcenter left");
        name->SetText(item.label);
        // A label cut short with an ellipsis can still be read whole in the tooltip.
        name->SetToolTip(item.label);
        textPart->Add(name);
        row->Add(icon);
        row->Add(textPart);
        element->Add(row);
        // Goes through unsigned so that a negative id survives: -1 is stored as 4294967295, and
        // the cast to int on a click makes it -1 again.
        element->SetTag(static_cast<dui::UINT_PTR>(static_cast<unsigned>(item.id)));
        list_->Add(element);
    }
}

// Beside a row the submenu takes its parent's width and starts one pixel to the right: a parent
// from 100 to 222 gives 223 to 345, with the top at the row numbered index. In all other cases the
// menu opens with its top left corner at the cursor. The height is one row per item, before any
// turning at the monitor's edge.
win::RECT CTrayMenuWnd::PlaceRect(bool submenu, int index, const win::RECT* parent, win::POINT cursor, size_t count,
                                  const win::RECT& monitor) {
    win::RECT r{};
    const bool besideRow = submenu && parent != nullptr && index != -1;
    const long height = static_cast<long>(count) * kMenuRowHeight;
    if (besideRow) {
        r.left = parent->right + 1;
        r.right = 2 * parent->right - parent->left + 1;
        r.top = parent->top + index * kMenuRowHeight;
        r.bottom = r.top + height;
    } else {
        r.left = cursor.x;
        r.top = cursor.y;
        r.right = r.left + kMenuWidth;
        r.bottom = r.top + height;
    }
    win::RECT out = r;
    ClampToMonitor(r, out, besideRow, monitor);
    return out;
}

void CTrayMenuWnd::ClampToMonitor(const win::RECT& in, win::RECT& out, bool submenu, const win::RECT& monitor) {
    out = in;
    if (in.bottom > monitor.bottom) {
        // A submenu turned upwards ends on the bottom of the row that opened it, so the
        // pointer moves straight from the row into it.
        const long bottom = submenu ? in.top + kMenuRowHeight : in.top;
        out.bottom = bottom;
        // The height is kept. A top menu opened at y 1000 with height 150, above a limit of 1040,
        // ends at 1000 and starts at 850.
        out.top = bottom - (in.bottom - in.top);
    }
    if (in.right > monitor.right) {
        // A submenu has to clear its parent as well. With a parent from 1700 to 1822 and a limit
        // of 1920, the submenu's 1823 to 1945 becomes 1579 to 1701, on the parent's left.
        const long d = submenu ? 122 : 0;
        out.right = in.left - d;
        out.left = in.left - d - (in.right - in.left);
    }
}

void CTrayMenuWnd::Place(int index, const win::RECT* parent, win::POINT cursor) {
    win::MONITORINFO mi{};
    // GetMonitorInfoW needs the size filled in before the call.
    mi.cbSize = sizeof mi;
    // The work area of the monitor the menu opens on (the window itself is not placed
    // yet): a menu opened from a panel turns away from it.
    win::GetMonitorInfoW(win::MonitorFromPoint(cursor, win::MONITOR_DEFAULTTOPRIMARY), &mi);
    const win::RECT r = PlaceRect(parent_ != nullptr, index, parent, cursor, items_.size(), mi.rcWork);
    // A submenu is shown without taking the focus from its top menu, which closes the
    // chain when the focus goes elsewhere.
    const win::UINT flags = win::SWP_SHOWWINDOW | (parent_ != nullptr ? win::SWP_NOACTIVATE : 0);
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

void CTrayMenuWnd::OpenSubmenu(int index) {
    // Index -1 (no row) and rows without a submenu are ignored.
    if (index < 0 || static_cast<size_t>(index) >= items_.size() || !items_[index].hasSubmenu) return;
    auto* sub = new CTrayMenuWnd(owner_, items_[index].submenu);
    // Notify compares this id with that of the row under the pointer to tell whether the open
    // submenu still belongs there.
    sub->parentItemId_ = items_[index].id;
    // Set before the window is created and placed: Place and the message handler both take a menu
    // without a parent for the top one.
    sub->parent_ = this;
    sub->Create(hwnd_, L"柯洛菜单", 0x96C80000, 0, 0, 0, 0, 0);
    submenu_ = sub;
    win::RECT mine{};
    win::GetWindowRect(hwnd_, &mine);
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    // hotIndex_ is the row being opened, as Notify sets it just before calling this method.
    sub->Place(hotIndex_, &mine, cursor);
    sub->ShowWindow(true, false);
    // Visible windows made now (the submenu, its shadow) are activated as they are made;
    // the focus goes back to this menu, whose focus loss closes the chain.
    if (win::GetFocus() != hwnd_) win::SetFocus(hwnd_);
}

// submenu_ is not cleared here; the submenu does that itself when it handles WM_CLOSE or
// WM_DESTROY.
void CTrayMenuWnd::CloseSubmenu() {
    if (submenu_ != nullptr) submenu_->Close(1);
}

// Looks at this menu, its shadow and then everything below it, so asking the top menu covers the
// whole chain.
bool CTrayMenuWnd::OwnsWindow(win::HWND hwnd) const {
    if (hwnd == nullptr) return false;
    const CShadowWnd* shadow = GetShadow();
    if (hwnd == hwnd_ || (shadow != nullptr && hwnd == shadow->GetHWND())) return true;
    return submenu_ != nullptr && submenu_->OwnsWindow(hwnd);
}

// Looks downwards only, as OwnsWindow does. A hidden menu does not count, but its submenu is still
// asked.
bool CTrayMenuWnd::IsCursorInChain() const {
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    // The shadow's rectangle: 8 pixels beyond the menu on every side.
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    r = {r.left - 8, r.top - 8, r.right + 8, r.bottom + 8};
    if (win::IsWindowVisible(hwnd_) && PointIn(r, cursor)) return true;
    return submenu_ != nullptr && submenu_->IsCursorInChain();
}

void CTrayMenuWnd::Notify(dui::TNotifyUI& msg) {
    const std::wstring& type = msg.sType;
    if (type == L"itemclick") {
        // OpenSubmenu gives a submenu no listener, so its clicks climb to the top menu, which runs
        // the command. When that one closes, it takes its submenus along.
        if (parent_ != nullptr) parent_->Notify(msg);
        if (listener_ && listener_->OnMenuItemClick(msg.pSender)) Close(1);
    } else if (type == L"itemhot") {
        hotIndex_ = static_cast<int>(msg.wParam);
        if (submenu_ != nullptr) {
            // Moving back onto the row that opened the submenu leaves it open; any other row, or
            // none, closes it.
            const bool ownRow = hotIndex_ >= 0 && static_cast<size_t>(hotIndex_) < items_.size() &&
                                submenu_->parentItemId_ == items_[hotIndex_].id;
            if (!ownRow) CloseSubmenu();
        } else {
            OpenSubmenu(hotIndex_);
        }
    } else if (type == L"itemleave") {
        // Leaving the row towards its submenu must not close it, so nothing happens while the
        // pointer is over the submenu or one below it.
        if (submenu_ == nullptr || submenu_->IsCursorInChain() || msg.pSender == nullptr) return;
        win::POINT cursor{};
        win::GetCursorPos(&cursor);
        // Row positions are relative to the window, so the screen position has to be converted
        // before the comparison.
        win::ScreenToClient(hwnd_, &cursor);
        const win::RECT row = msg.pSender->GetPos();
        if (!PointIn(row, cursor)) CloseSubmenu();
    }
}

dui::LRESULT CTrayMenuWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_KEYDOWN && wParam == win::VK_ESCAPE) {
        // Escape leaves the menu without choosing: the whole chain closes, as the
        // keyboard's menu is the top one.
        CTrayMenuWnd* top = this;
        while (top->parent_ != nullptr) top = top->parent_;
        top->Close(1);
        return 0;
    }
    if (msg == win::WM_KILLFOCUS) {
        // The chain closes from its top menu, unless the focus only moves within the
        // chain or the pointer is over it.
        CTrayMenuWnd* top = this;
        while (top->parent_ != nullptr) top = top->parent_;
        // wParam is the window that gets the focus. It is null when the focus leaves for another
        // program, and OwnsWindow then answers false.
        if (!top->OwnsWindow(reinterpret_cast<win::HWND>(wParam)) && !top->IsCursorInChain()) top->Close(1);
    } else if (msg == win::WM_CLOSE) {
        // Deeper menus are told to close first, then this one detaches from its parent so that the
        // parent can open another.
        CloseSubmenu();
        if (parent_ != nullptr && parent_->submenu_ == this) parent_->submenu_ = nullptr;
    } else if (msg == win::WM_DESTROY) {
        // A submenu whose parent ends first must not reach it later.
        if (submenu_ != nullptr) submenu_->parent_ = nullptr;
        // Compared with this, because the parent may already hold a newer submenu that must not be
        // forgotten.
        if (parent_ != nullptr && parent_->submenu_ == this) parent_->submenu_ = nullptr;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

void CTrayMenuWnd::OnFinalMessage(dui::HWND hwnd) {
    // The shadow was closed with the window (OnDestroy).
    CBaseShadowWnd::OnFinalMessage(hwnd);
    // Last, as no member may be used afterwards.
    delete this;
}

// ---- the opener ----------------------------------------------------------------------

namespace {

// Opens the top menu for the box and hands back only a window handle, because the menu object
// deletes itself once its window is gone.
class TrayMenuOpener : public ITrayMenuOpener {
public:
    win::HWND Open(CBoxWnd* box, CApp* app, const std::wstring& description, win::POINT at) override {
        auto* menu = new CTrayMenuWnd(box, description);
        win::HWND hwnd = menu->Create(nullptr, L"柯洛菜单", 0x96C80000, 0x180, 0, 0, 0, 0);
        if (hwnd == nullptr) return nullptr;
        // Set before the menu is shown, so the first click already finds its commands.
        menu->SetListener(std::make_unique<ContextMenuListener>(box, app));
        // Without a row or a parent the menu is placed at the given point.
        menu->Place(-1, nullptr, at);
        menu->ShowWindow(true, true);
        return hwnd;
    }
};

}  // namespace

// Puts the opener into the shared openers, which own it from then on; calling it again replaces
// the former one.
void InstallTrayMenuOpener() { GetBoxOpeners().trayMenu = std::make_unique<TrayMenuOpener>(); }
