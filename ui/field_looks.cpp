#include "ui/field_looks.h"

#include <algorithm>
#include <string>

#include "platform/toolkit/container.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/regions.h"

void SetFieldTextColour(dui::CControlUI* field, dui::DWORD colour) {
    if (field == nullptr) return;
    if (auto* rich = static_cast<dui::CRichEditUI*>(field->GetInterface(L"RichEdit"))) rich->SetTextColor(colour);
    else if (auto* label = static_cast<dui::CLabelUI*>(field->GetInterface(L"Label"))) label->SetTextColor(colour);
}

namespace {

// The most height a row may take in the column that holds it: the column's height
// less the heights of every other shown item (their padding included). A row that
// is not in a column may take any height.
int RoomForRow(dui::CControlUI* row) {
    auto* column = row != nullptr && row->GetParent() != nullptr
                       ? static_cast<dui::CContainerUI*>(row->GetParent()->GetInterface(L"Container"))
                       : nullptr;
    if (column == nullptr) return 1 << 20;
    const dui::RECT pos = column->GetPos(), inset = column->GetInset();
    int room = static_cast<int>(pos.bottom - pos.top - inset.top - inset.bottom);
    if (room <= 0) return 1 << 20;
    for (int i = 0; i < column->GetCount(); ++i) {
        dui::CControlUI* item = column->GetItemAt(i);
        if (item == nullptr || !item->IsVisible()) continue;
        const dui::RECT padding = item->GetPadding();
        room -= static_cast<int>(padding.top + padding.bottom);
        if (item != row) room -= item->GetFixedHeight();
    }
    return room;
}

}  // namespace

void ShowBubble(dui::CControlUI* bubble, dui::CControlUI* label, const std::wstring& text,
                dui::CPaintManagerUI* measure, bool hideWhenEmpty) {
    if (bubble == nullptr || label == nullptr) return;
    if (text.empty() && hideWhenEmpty) {
        bubble->SetVisible(false);
        return;
    }
    // The heights the layout gave, kept for a later short text.
    dui::CControlUI* row = bubble->GetParent();
    if (bubble->GetUserData().empty()) {
        bubble->SetUserData(std::to_wstring(bubble->GetFixedHeight()).c_str());
        label->SetUserData(std::to_wstring(label->GetFixedHeight()).c_str());
        if (row != nullptr) row->SetUserData(std::to_wstring(row->GetFixedHeight()).c_str());
    }
    auto stored = [](dui::CControlUI* c) { return std::stoi(std::wstring(c->GetUserData())); };
    // The bubble stays within its window: a text wider than that wraps into more lines.
    win::RECT client{};
    if (bubble->GetManager() != nullptr) win::GetClientRect(bubble->GetManager()->GetPaintWindow(), &client);
    const int room = client.right - client.left > 0 ? static_cast<int>(client.right - client.left) - 20 - 26 : 1 << 20;
    const int width = static_cast<int>(dui::CRenderEngine::GetTextSize(measure, text.c_str(), 1, 0, 0).cx);
    auto* shown = static_cast<dui::CLabelUI*>(label->GetInterface(L"Label"));
    bubble->SetVisible(true);
    label->SetText(text.c_str());
    if (width <= room || room < 20) {
        if (shown != nullptr) shown->SetTextStyle((shown->GetTextStyle() | dui::kTextSingleLine) & ~dui::kTextWordBreak);
        label->SetToolTip(L"");
        label->SetFixedWidth(width);
        bubble->SetFixedWidth(width + 26);
        label->SetFixedHeight(stored(label));
        bubble->SetFixedHeight(stored(bubble));
        if (row != nullptr) row->SetFixedHeight(stored(row));
        return;
    }
    const int lines = static_cast<int>(
        dui::CRenderEngine::GetTextSize(measure, text.c_str(), 1, dui::kTextWordBreak, room).cy);
    if (shown != nullptr) shown->SetTextStyle((shown->GetTextStyle() & ~dui::kTextSingleLine) | dui::kTextWordBreak);
    label->SetFixedWidth(room);
    bubble->SetFixedWidth(room + 26);
    const dui::RECT inset = static_cast<dui::CContainerUI*>(bubble->GetInterface(L"Container")) != nullptr
                                ? static_cast<dui::CContainerUI*>(bubble->GetInterface(L"Container"))->GetInset()
                                : dui::RECT{12, 10, 10, 12};
    int high = std::max(stored(bubble), lines + static_cast<int>(inset.top + inset.bottom) + 4);
    // The bubble grows only into the room its column leaves free: the buttons and links
    // around it stay in the window, uncovered; a text longer than that is cut, and
    // its whole wording is the bubble's tooltip.
    const int most = std::max(stored(bubble), RoomForRow(row));
    const bool cut = high > most;
    label->SetToolTip(cut ? text.c_str() : L"");
    // A cut text starts at its first line.
    if (shown != nullptr)
        shown->SetTextStyle(cut ? shown->GetTextStyle() & ~(dui::kTextVCenter | dui::kTextBottom)
                                : shown->GetTextStyle() | dui::kTextVCenter);
    high = std::min(high, most);
    label->SetFixedHeight(std::min(lines + 4, high - static_cast<int>(inset.top + inset.bottom)));
    bubble->SetFixedHeight(high);
    if (row != nullptr) row->SetFixedHeight(std::max(stored(row), high));
}

std::wstring ItemImagePath(const std::wstring& image) {
    if (image.find(L':') != std::wstring::npos || image.find(L"plugin\\") != std::wstring::npos) return image;
    return L"skin\\img\\" + image;
}

win::LRESULT CaptionBandHitTest(win::HWND hwnd, dui::CPaintManagerUI& manager, win::LPARAM lParam) {
    win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ScreenToClient(hwnd, &pt);
    win::RECT caption = manager.GetCaptionRect();
    if (caption.top == caption.bottom) {
        dui::CControlUI* ctn = manager.FindControl(L"captionCtn");
        if (ctn == nullptr) return win::HTCLIENT;
        caption = ctn->GetPos();
    } else {
        // The layout's caption gives its left and right as insets from the client's
        // edges (a right of 0 reaches the right edge), as the toolkit reads it.
        win::RECT client{};
        win::GetClientRect(hwnd, &client);
        caption.left = client.left + caption.left;
        caption.right = client.right - caption.right;
        if (caption.bottom < 0) caption.bottom = client.bottom;
    }
    if (pt.x >= caption.left && pt.x < caption.right && pt.y >= caption.top && pt.y < caption.bottom) {
        dui::CControlUI* c = manager.FindControl(pt);
        const std::wstring cls = c != nullptr ? std::wstring(c->GetClass()) : std::wstring();
        if (c != nullptr && cls != L"ButtonUI" && cls != L"OptionUI" && cls != L"TextUI") return win::HTCAPTION;
    }
    return win::HTCLIENT;
}
