// The box's result list (at most five rows, below the edit or, near the bottom of
// the screen, above it in reverse order) and the hint strip on its left.
#include <algorithm>
#include <cwchar>

#include "core/log.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/clock.h"
#include "ui/box_wnd.h"

namespace {

constexpr win::DWORD kLineColour = 0xFFB7B7B7;
constexpr win::DWORD kNoLineColour = 0xFFFFFFFF;
constexpr int kHintWidth = 50;

}  // namespace

void CBoxWnd::FillRows(const ResultList* rows) {
    // The shown elements go first: they show the rows' icons, which go with the rows.
    if (downList_ != nullptr && downList_->GetCount() > 0 && rows != nullptr && !rows->empty())
        downList_->RemoveAll();
    rows_.clear();
    if (rows == nullptr || rows->empty()) {
        CollapseList(true);
        return;
    }
    for (const ResultEntry& entry : *rows) {
        if (rows_.size() >= kMaxResultRows) break;
        auto row = std::make_unique<CResultItem>();
        if (!row->Build(&m_PaintManager)) break;
        row->Fill(entry);
        rows_.push_back(std::move(row));
    }
}

void CBoxWnd::OpenList() {
    if (downList_ == nullptr || boxFrame_ == nullptr) return;
    downList_->RemoveAll();
    downList_->SetFixedHeight(0);
    if (rows_.empty()) return;
    const win::SIZE box = GetBoxSize();
    const int w = box.cx, b = box.cy;
    const int font = RowFontFor(b);
    int sum = 0;
    for (const auto& row : rows_) sum += row->GetHeight();

    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    win::POINT p{0, 0};
    win::ClientToScreen(hwnd_, &p);
    if (listBelow_) {
        r = {p.x, p.y, p.x + w, p.y + b + sum};
    } else {
        r.bottom = r.bottom + p.y - r.top;
        r.top = r.bottom - sum - b;
        r.left = p.x;
        r.right = p.x + w;
    }
    if (!downList_->IsVisible()) downList_->SetVisible(true);
    downList_->SetFixedHeight(sum);
    listState_ = LIST_STATE_OPENING;

    const win::RECT area = WorkAreaOfBox();
    if (r.bottom > area.bottom) {
        const long height = r.bottom - r.top;
        if (height < area.bottom - area.top) {
            boxFrame_->SwitchItems(0, 1);
            r.top += b - height;
            r.bottom += b - height;
            listBelow_ = false;
        } else {
            r.top = area.top;
            r.bottom = area.top + height;
        }
    }
    win::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // A refill that keeps the list's height changes no size, so no size change comes
    // to open it: the list is open once the box has its place.
    if (listState_ == LIST_STATE_OPENING) listState_ = LIST_STATE_OPEN;
    if (listBelow_ && dlineCtr_ != nullptr) dlineCtr_->SetBkColor(kLineColour);
    if (!listBelow_ && ulineCtr_ != nullptr) ulineCtr_->SetBkColor(kLineColour);

    const int n = static_cast<int>(rows_.size());
    for (int k = 0; k < n; ++k) {
        CResultItem& row = *rows_[static_cast<size_t>(listBelow_ ? k : n - 1 - k)];
        if (row.GetControl() == nullptr) continue;
        auto* element = new dui::CListContainerElementUI;
        if (row.GetItemLabel() != nullptr) row.GetItemLabel()->SetFont(font);
        if (row.GetHeadPicLabel() != nullptr && row.GetHeadPicLabel()->GetBkIcon() != nullptr &&
            row.GetHeadPicLabel()->GetParent() != nullptr)
            row.GetHeadPicLabel()->GetParent()->SetFixedWidth(25);
        element->Add(row.GetControl());
        element->SetFixedHeight(row.GetHeight());
        downList_->Add(element);
    }
}

void CBoxWnd::CollapseList(bool force) {
    if (listState_ == LIST_STATE_CLOSED) return;
    if (!force && win::GetTickCount() - lastListTick_ < kListSettleTime) return;
    listState_ = LIST_STATE_CLOSED;
    if (downList_ == nullptr || !downList_->IsVisible()) return;
    frameOnFocusLoss_ = false;
    if (ulineCtr_ != nullptr) ulineCtr_->SetBkColor(kNoLineColour);
    if (dlineCtr_ != nullptr) dlineCtr_->SetBkColor(kNoLineColour);
    const int h = downList_->GetFixedHeight();
    downList_->SetVisible(false);
    downList_->RemoveAll();
    downList_->SetFixedHeight(0);
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (listBelow_) {
        win::MoveWindow(hwnd_, r.left, r.top, width, height - h, TRUE);
    } else {
        win::MoveWindow(hwnd_, r.left, r.top + h, width, height - h, TRUE);
        if (boxFrame_ != nullptr) boxFrame_->SwitchItems(0, 1);
        listBelow_ = true;
    }
}

int CBoxWnd::HintStripWidth() const { return preBox_ != nullptr && preBox_->IsVisible() ? kHintWidth : 0; }

void CBoxWnd::ShowHint(const std::wstring& text) {
    if (preBox_ == nullptr) return;
    if (preBox_->IsVisible()) {
        // The strip is already there: a new text (the next percentage) replaces the old one.
        preBox_->SetText(text);
        return;
    }
    auto fade = [this](std::initializer_list<std::pair<win::DWORD, int>> steps) {
        for (const auto& [pause, opacity] : steps) {
            win::Sleep(pause);
            m_PaintManager.SetTransparent(opacity);
        }
    };
    fade({{20, 155}, {20, 75}, {20, 25}, {20, 0}});
    preBox_->SetVisible(true);
    preBox_->SetBkColor(std::wcstoul(L"FF6CE26C", nullptr, 16));
    // The box grows by the strip's width to its left, as far as the work area lets it,
    // and to its right for the rest: the strip stays on the screen and the edit keeps its width.
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    const win::RECT area = WorkAreaOfBox();
    const long width = r.right - r.left + kHintWidth;
    long left = r.left - kHintWidth;
    if (left < area.left) left = std::min<long>(r.left, area.left);
    if (left + width > area.right) left = std::max<long>(area.right - width, std::min<long>(left, area.left));
    hintGrowth_ = r.left - left;
    // An open list holds the box at its size; the strip grows it as an opening list does,
    // with the edit row widened here, since that size is not the edit row's.
    const bool listOpen = listState_ == LIST_STATE_OPEN;
    if (listOpen) {
        listState_ = LIST_STATE_OPENING;
        if (boxCtr_ != nullptr) boxCtr_->SetFixedWidth(width);
    }
    win::MoveWindow(hwnd_, left, r.top, width, r.bottom - r.top, TRUE);
    if (listOpen) listState_ = LIST_STATE_OPEN;
    preBox_->SetText(text);
    fade({{45, 15}, {15, 30}, {15, 60}, {15, 100}, {15, 150}, {15, 205}, {15, 255}});
}
