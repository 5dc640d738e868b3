#include "ui/field_looks.h"

#include "platform/toolkit/label.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/regions.h"

void SetFieldTextColour(dui::CControlUI* field, dui::DWORD colour) {
    if (field == nullptr) return;
    if (auto* rich = static_cast<dui::CRichEditUI*>(field->GetInterface(L"RichEdit"))) rich->SetTextColor(colour);
    else if (auto* label = static_cast<dui::CLabelUI*>(field->GetInterface(L"Label"))) label->SetTextColor(colour);
}

void ShowBubble(dui::CControlUI* bubble, dui::CControlUI* label, const std::wstring& text,
                dui::CPaintManagerUI* measure, bool hideWhenEmpty) {
    if (bubble == nullptr || label == nullptr) return;
    if (text.empty() && hideWhenEmpty) {
        bubble->SetVisible(false);
        return;
    }
    const int width = static_cast<int>(dui::CRenderEngine::GetTextSize(measure, text.c_str(), 1, 0, 0).cx);
    bubble->SetVisible(true);
    label->SetText(text.c_str());
    label->SetFixedWidth(width);
    bubble->SetFixedWidth(width + 26);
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
