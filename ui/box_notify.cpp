// The box's handling of the toolkit's notifications: focus frames, the tray
// refresh, Enter, type-ahead, the arrow keys over the list, the end of the edit's
// native window, hovering the mode icon, and clicks on list rows.
#include <memory>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/clock.h"
#include "platform/win32/input.h"
#include "query/handover.h"
#include "query/query_handler.h"
#include "ui/box_openers.h"
#include "ui/box_wnd.h"

namespace {

const wchar_t kCalcHint[] = L"回车复制结果";

}  // namespace

void CBoxWnd::SendNotify(const wchar_t* type, win::WPARAM wParam) {
    dui::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = edit_;
    msg.dwTimestamp = win::GetTickCount();
    msg.wParam = wParam;
    Notify(msg);
}

void CBoxWnd::ClearCurrentInput() {
    if (app_ == nullptr) return;
    app_->currentInput = CurrentInput();
}

void CBoxWnd::Notify(dui::TNotifyUI& msg) {
    const std::wstring& type = msg.sType;
    if (type == L"editkillfocus") {
        if (msg.pSender == edit_) ShowFocusFrame(false);
        m_PaintManager.SetFocus(nullptr);
        SetState(BOX_STATE_INACTIVE);
    } else if (type == L"editsetfocus") {
        if (msg.pSender == edit_) ShowFocusFrame(true);
        SetState(BOX_STATE_ACTIVE);
    } else if (type == L"timer") {
        if (msg.wParam == static_cast<win::WPARAM>(TIMER_TRAY_REFRESH) &&
            !win::Shell_NotifyIconW(win::NIM_MODIFY, &trayData_))
            win::Shell_NotifyIconW(win::NIM_ADD, &trayData_);
    } else if (type == L"return") {
        RunText(msg.wParam);
    } else if (type == L"textchanged") {
        TypeAhead();
    } else if (type == L"windowdestroy") {
        OnEditWindowEnded();
    } else if (type == L"arrowdown" || type == L"arrowup") {
        OnArrow(type == L"arrowdown");
    } else if ((type == L"controlhot" || type == L"controlleave") && msg.pSender == postBox_) {
        if (app_ != nullptr && (app_->GetSettings().GetInt(L"FIRST_PROMPT") & 1) == 0)
            GetBoxOpeners().guide->HoverModeIcon(app_, type == L"controlhot");
    } else if (type == L"itemclick" && msg.pSender != nullptr &&
               std::wstring(msg.pSender->GetClass()) == L"ListContainerElementUI") {
        RunClickedRow(msg.pSender);
    }
}

namespace {

std::vector<IResultRow*> RowPointers(const std::vector<std::unique_ptr<CResultItem>>& rows) {
    std::vector<IResultRow*> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(row.get());
    return out;
}

}  // namespace

void CBoxWnd::RunText(win::WPARAM wParam) {
    if (state_ == BOX_STATE_ACTIVE) ClearCurrentInput();
    if (firstLbl_ != nullptr && firstLbl_->IsVisible()) firstLbl_->SetVisible(false);
    const int rowIndex = downList_ != nullptr && downList_->IsVisible() ? downList_->GetCurSel() : -2;
    const std::wstring text = edit_ != nullptr ? edit_->GetText() : std::wstring();
    const int mode = wParam == static_cast<win::WPARAM>(HOTKEY_SHIFT_ENTER) ? RUN_MODE_SHIFT_ENTER : RUN_MODE_RUN;
    int result = RUN_RESULT_DONE;
    if (app_ != nullptr) result = app_->RunQuery(text.c_str(), RowPointers(rows_), mode, rowIndex, listBelow_);
    if (modeIconKind_ != 2) CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_SET_MODE_ICON, 2, 0);
    FinishQuery(result != RUN_RESULT_KEEP_BOX);
}

void CBoxWnd::TypeAhead() {
    if (edit_ == nullptr || app_ == nullptr) return;
    const std::wstring text = edit_->GetText();
    CQueryHandler* handler = app_->GetQueryHandler();
    if (skipTextChange_) {
        channel_info* channel = handler != nullptr ? handler->ParseQuery(text.c_str(), nullptr) : nullptr;
        if (channel != nullptr)
            CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_SET_MODE_ICON, 1, HandOverText(app_, channel->id));
        skipTextChange_ = false;
        return;
    }
    if (text.empty()) {
        CollapseList(true);
        if (firstLbl_ != nullptr) firstLbl_->SetVisible(false);
        CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_SET_MODE_ICON, 2, 0);
        return;
    }
    placeholder_ = false;
    if (firstLbl_ != nullptr && firstLbl_->IsVisible() &&
        (firstLbl_->GetText() != kCalcHint || firstLbl_->GetText().empty()))
        firstLbl_->SetVisible(false);
    long start = 0, end = 0;
    edit_->GetSel(start, end);
    caret_ = end;
    LookUp(false);
}

// Steps 6 to 9 of the type-ahead: a new stamp, the lookups, and the rows found at once.
void CBoxWnd::LookUp(bool setTickAlways) {
    ++stamp_;
    auto rows = std::make_unique<ResultList>();
    const std::wstring text = edit_->GetText();
    if (CQueryHandler* handler = app_->GetQueryHandler()) handler->OnInputChanged(text.c_str(), stamp_, 0, rows.get());
    if (!rows->empty()) {
        FillRows(rows.get());
        if (rows_.empty()) CollapseList(true);
        else OpenList();
        lastListTick_ = win::GetTickCount();
    } else if (setTickAlways) {
        lastListTick_ = win::GetTickCount();
    }
}

void CBoxWnd::OnArrow(bool down) {
    if (downList_ == nullptr || edit_ == nullptr) return;
    const int n = static_cast<int>(rows_.size());
    if (down && !downList_->IsVisible()) {
        if (app_ != nullptr) LookUp(true);
        return;
    }
    const int s = downList_->GetCurSel();
    if (down) {
        if (n > 0 && s + 1 != n) SelectRow(s + 1);
    } else if (n > 0 && s != 0) {
        SelectRow((s == -1 ? n : s) - 1);
    }
}

void CBoxWnd::SelectRow(int index) {
    if (downList_ == nullptr || edit_ == nullptr || index < 0 || index >= static_cast<int>(rows_.size())) return;
    skipTextChange_ = true;
    if (dui::CControlUI* element = downList_->GetItemAt(index)) {
        dui::TEventUI event;
        event.Type = dui::UIEVENT_BUTTONDOWN;
        event.pSender = edit_;
        event.chKey = 0xFFFF;
        event.dwTimestamp = win::GetTickCount();
        element->Event(event);
    }
    channel_info* channel = nullptr;
    if (app_ != nullptr && app_->GetQueryHandler() != nullptr)
        channel = app_->GetQueryHandler()->ParseQuery(edit_->GetText().c_str(), nullptr);
    const int row = listBelow_ ? index : static_cast<int>(rows_.size()) - 1 - index;
    std::wstring text = rows_[static_cast<size_t>(row)]->GetPlainText();
    if (channel != nullptr) text = channel->prompt + L" " + text;
    edit_->SetText(text);
    const long length = static_cast<long>(text.size());
    edit_->SetSel(length, length);
    // A text that did not change raises no "textchanged" that would clear the flag.
    skipTextChange_ = false;
}

void CBoxWnd::OnEditWindowEnded() {
    // Results that just came took the edit's window away: the edit is focused again,
    // but only in a box that is still shown, so a query that hid the box keeps it hidden,
    // and only while the box is still in front: a click on another program is the user
    // leaving the box, and the list goes as on any focus loss.
    if (win::GetTickCount() - lastListTick_ < kListSettleTime) {
        if (state_ == BOX_STATE_HIDDEN || !win::IsWindowVisible(hwnd_)) return;
        if (win::GetForegroundWindow() != hwnd_) {
            CollapseList(true);
            return;
        }
        win::POINT cursor{};
        win::GetCursorPos(&cursor);
        win::PostMessageW(hwnd_, win::WM_NCLBUTTONUP, 1, win::MAKELPARAM(cursor.x, cursor.y));
        return;
    }
    if (listState_ == LIST_STATE_CLOSED) return;
    CollapseList(false);
}

void CBoxWnd::RunClickedRow(dui::CControlUI* row) {
    const std::wstring text = edit_ != nullptr ? edit_->GetText() : std::wstring();
    int index = -1;
    if (auto* item = static_cast<dui::IListItemUI*>(row->GetInterface(L"ListItem"))) index = item->GetIndex();
    // The index counts the rows as shown, so it is read with the order they were shown
    // in: the collapse below puts the list back below the edit.
    const bool shownBelow = listBelow_;
    // The rows keep their own texts, so the collapse below leaves them readable.
    FinishQuery(true);
    if (app_ != nullptr) app_->RunQuery(text.c_str(), RowPointers(rows_), RUN_MODE_RUN, index, shownBelow);
    if (modeIconKind_ != 2) CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_SET_MODE_ICON, 2, 0);
}
