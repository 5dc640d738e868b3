/*
 * Builds a popup grid of browsers from a list of rows and reports the chosen row to its owner. The
 * native window must be created first, because Fill looks up a container in the loaded layout.
 * Fill then works out height_, and Place, called after it, uses that height to size the window.
 * Each button carries its row index as a tag, which Notify reads back on a click before it closes
 * the panel.
 */
#include "ui/browser_panel_wnd.h"

#include <cstdint>

#include "platform/toolkit/button.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"
#include "platform/win32/input.h"

namespace {

const wchar_t kChooserLayout[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\t"
    L"<Window size=\"10,10\" roundcorner=\"12,12\">\t"
    L"<Font name=\"微软雅黑\" size=\"12\" bold=\"false\" />\t"
    L"<VerticalLayout name=\"browserCtn\" bkcolor=\"#FFFFFFFF\" width=\"282\" padding=\"80,0,20,0\" "
    L"inset=\"8,7,8,8\" bordersize=\"1\" bordercolor=\"#FFC8C8C8\" borderround=\"12,12\">\t<Control height=\"1\" />\t</VerticalLayout>\t</Window>";

constexpr size_t kCellsPerRow = 5;
// The browser in use (the one of row 0) is marked in the grid.
constexpr dui::DWORD kCurrentBack = 0xFFE4F0FC;
constexpr dui::DWORD kCurrentBorder = 0xFF3C8CE7;
constexpr int kGridRowHeight = 55;

// A new control with the paint manager's defaults for its class.
template <class T>
T* Attached(dui::CPaintManagerUI& manager, const wchar_t* className) {
    auto* control = new T;
    // The defaults go on before the caller's own setters run, so a size or colour set by the
    // caller wins.
    const dui::CDuiString defaults = manager.GetDefaultAttributeList(className);
    if (!defaults.empty()) control->ApplyAttributeList(defaults);
    return control;
}

}  // namespace

CBrowserPanelWnd::CBrowserPanelWnd(IBrowserChooserOwner* owner) : layout_(kChooserLayout), owner_(owner) {}

int CBrowserPanelWnd::HeightFor(size_t rows) {
    // Row 0 takes no cell, so this is rows - 1 divided by five and rounded up. Six rows give 9 / 5
    // = 1 grid row and a height of 67; seven give 10 / 5 = 2 and 122. With no rows or one, only
    // the 12 remains.
    const size_t gridRows = (rows + 3) / kCellsPerRow;
    return static_cast<int>(gridRows) * kGridRowHeight + 12;
}

void CBrowserPanelWnd::Fill(const ResultList& rows) {
    auto* ctn = static_cast<dui::CVerticalLayoutUI*>(m_PaintManager.FindControl(L"browserCtn"));
    if (ctn == nullptr) return;
    dui::CHorizontalLayoutUI* gridRow = nullptr;
    for (size_t i = 1; i < rows.size(); ++i) {
        // True at i = 1, 6, 11 and so on, so gridRow is set before the first cell is added to it.
        if ((i - 1) % kCellsPerRow == 0) {
            gridRow = Attached<dui::CHorizontalLayoutUI>(m_PaintManager, L"HorizontalLayout");
            gridRow->SetFixedHeight(kGridRowHeight);
            ctn->Add(gridRow);
        }
        auto* cell = Attached<dui::CVerticalLayoutUI>(m_PaintManager, L"VerticalLayout");
        cell->SetFixedWidth(50);
        cell->SetFixedHeight(50);
        // An empty value in row 0 marks nothing; without that test every row with an empty value
        // would be marked.
        if (!rows[0].value.empty() && rows[i].value == rows[0].value) {
            cell->SetBkColor(kCurrentBack);
            cell->SetBorderColor(kCurrentBorder);
            cell->SetBorderSize(1);
        }
        auto* button = Attached<dui::CButtonUI>(m_PaintManager, L"Button");
        button->SetFixedWidth(30);
        button->SetFixedHeight(30);
        button->SetPadding({10, 0, 10, 0});
        if (rows[i].icon != 0)
            button->SetBkIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(rows[i].icon)));
        // Tags start at 1, which leaves 0 free to mean "no browser" in Notify.
        button->SetTag(i);
        auto* name = Attached<dui::CLabelUI>(m_PaintManager, L"Label");
        name->SetFixedWidth(50);
        name->SetAttribute(L"align", L"center");
        name->SetFont(0);
        name->SetText(rows[i].text);
        cell->Add(button);
        cell->Add(name);
        gridRow->Add(cell);
    }
    height_ = HeightFor(rows.size());
    ctn->SetFixedHeight(height_);
    ctn->SetVisible(true);
}

void CBrowserPanelWnd::Place() {
    // With no owner the rectangle stays zero and the panel lands at 200, 65 on the screen.
    win::RECT owner{};
    if (owner_ != nullptr) win::GetWindowRect(owner_->GetChooserOwnerHwnd(), &owner);
    win::SetWindowPos(hwnd_, nullptr, owner.left + 200, owner.top + 65, width_, height_,
                      win::SWP_NOACTIVATE | win::SWP_NOZORDER);
}

void CBrowserPanelWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click") {
        // A click on anything without a tag closes the panel but reports no choice.
        const dui::UINT_PTR tag = msg.pSender != nullptr ? msg.pSender->GetTag() : 0;
        if (tag != 0 && owner_ != nullptr) owner_->OnBrowserChosen(static_cast<int>(tag));
        Close(1);
    } else if (msg.sType == L"killfocus") {
        Close(1);
    }
}

dui::LRESULT CBrowserPanelWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_KEYDOWN && wParam == win::VK_ESCAPE) {
        Close(1);  // as a menu does: nothing is chosen
        return 0;
    }
    if (msg == win::WM_KILLFOCUS) Close(1);
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

void CBrowserPanelWnd::OnFinalMessage(dui::HWND hwnd) {
    CBaseShadowWnd::OnFinalMessage(hwnd);
    // Must come last, as the base class still uses the object in its own final step. It also means
    // the panel has to be made with new.
    delete this;
}
