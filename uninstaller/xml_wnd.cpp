/*
 * Skins the layout's closebtn and turns a click on it into the end of the message loop.
 */
#include "uninstaller/xml_wnd.h"

#include "platform/toolkit/button.h"
#include "platform/win32/messages.h"

namespace uninstall {

void CXMLWnd::InitWindow() {
    auto* close = static_cast<dui::CButtonUI*>(m_PaintManager.FindControl(L"closebtn"));
    // The layout comes from the constructor's caller and may lack this button.
    if (!close) return;
    close->SetNormalImage(L"res='109' restype='PNG'");
    close->SetHotImage(L"res='110' restype='PNG'");
    close->SetFocusedImage(L"res='109' restype='PNG'");
    close->SetPushedImage(L"res='111' restype='PNG'");
}

void CXMLWnd::Notify(dui::TNotifyUI& msg) {
    // This only posts the quit, so the base class still handles the same click.
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"closebtn") win::PostQuitMessage(0);
    dui::WindowImplBase::Notify(msg);
}

}  // namespace uninstall
