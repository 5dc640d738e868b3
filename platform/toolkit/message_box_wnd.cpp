/*
 * Shows a modal question box and returns the id of one of its buttons. The constructor picks the
 * buttons from the flags, measures the texts, works out the size and writes the layout as XML;
 * InitWindow then puts the texts into the controls. Run creates the window and stays in the modal
 * loop until it ends. Clicks, Enter, Escape and closes from outside all lead to answer_, where the
 * first answer holds.
 */
#include "platform/toolkit/message_box_wnd.h"

#include <algorithm>

#include "platform/toolkit/canvas.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"

namespace dui {

namespace {

constexpr int kMinWidth = 260;
constexpr int kMaxTextWidth = 380;
constexpr int kTextPadX = 20;
constexpr int kTextPadTop = 16;
constexpr int kTextPadBottom = 12;
constexpr int kCaptionHeight = 32;
constexpr int kButtonRowHeight = 48;
constexpr int kButtonWidth = 76;
constexpr int kButtonGap = 8;
constexpr int kFontSize = 13;
const wchar_t kFontName[] = L"微软雅黑";

// Any type not listed gets a lone OK button, so the list is never empty; the calls of
// buttons_.front() depend on that.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL: return {win::IDOK, win::IDCANCEL};
    case win::MB_YESNOCANCEL: return {win::IDYES, win::IDNO, win::IDCANCEL};
    case win::MB_YESNO: return {win::IDYES, win::IDNO};
    default: return {win::IDOK};
    }
}

const wchar_t* ButtonText(int id) {
    switch (id) {
    case win::IDCANCEL: return L"取消";
    case win::IDYES: return L"是";
    case win::IDNO: return L"否";
    default: return L"确定";
    }
}

}  // namespace

// These names tie the layout to Notify: the constructor writes them into the buttons and Notify
// finds the id by them again.
const wchar_t* CMessageBoxWnd::ButtonName(int id) {
    switch (id) {
    case win::IDCANCEL: return L"cancel";
    case win::IDYES: return L"yes";
    case win::IDNO: return L"no";
    default: return L"ok";
    }
}

CMessageBoxWnd::CMessageBoxWnd(std::wstring text, std::wstring caption, UINT type)
    : text_(std::move(text)), caption_(std::move(caption)), buttons_(ButtonsOf(type)) {
    FontSpec font;
    font.name = kFontName;
    font.size = kFontSize;
    // A gap is counted for each button, the last one too. Three buttons need 3 * (76 + 8) + 40 =
    // 292, which is more than kMinWidth; two need 208, so the minimum decides.
    const int buttonsWidth = static_cast<int>(buttons_.size()) * (kButtonWidth + kButtonGap) + 2 * kTextPadX;
    int textW = 0, textH = 0;
    CCanvas::MeasureText(text_, font, kTextWordBreak, kMaxTextWidth, &textW, &textH);
    int captionW = 0, captionH = 0;
    CCanvas::MeasureText(caption_, font, kTextSingleLine, 0, &captionW, &captionH);
    // A long caption may widen the box to 480 and no further; its label ends in an ellipsis
    // instead. A caption 600 wide asks for 640 and gets 480.
    width_ = std::max({kMinWidth, textW + 2 * kTextPadX, buttonsWidth, std::min(captionW + 2 * kTextPadX, 480)});
    // An empty text still gets one line of 13 + 6 = 19, so the lowest box is 32 + (19 + 16 + 12) +
    // 48 = 127 high.
    const int textHeight = std::max(textH, kFontSize + 6) + kTextPadTop + kTextPadBottom;
    height_ = kCaptionHeight + textHeight + kButtonRowHeight;

    std::wstring row;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // The first button gets the filled look because it is the one Enter answers.
        const bool first = i == 0;
        row += std::wstring(L"<Button name=\"") + ButtonName(buttons_[i]) + L"\" width=\"" +
               std::to_wstring(kButtonWidth) + L"\" text=\"" + ButtonText(buttons_[i]) + L"\" " +
               (first ? L"textcolor=\"#FFFFFFFF\" bkcolor=\"#FF0E83FF\" hotbkcolor=\"#FF2F95FF\""
                      : L"textcolor=\"#FF555555\" bkcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFEEF4FB\" bordersize=\"1\" "
                        L"bordercolor=\"#FFC8D2DC\"") +
               L"/>";
    }
    // Neither text nor caption is written into the XML, so characters such as "<" or a quote in
    // them cannot break the layout. Font 0 is the plain font and font 1 the bold one, by the order
    // of the Font elements.
    layout_ = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
              L"<Window size=\"" + std::to_wstring(width_) + L"," + std::to_wstring(height_) +
              L"\" caption=\"0,0,0," + std::to_wstring(kCaptionHeight) + L"\">"
              L"<Font name=\"" + kFontName + L"\" size=\"" + std::to_wstring(kFontSize) + L"\"/>"
              L"<Font name=\"" + kFontName + L"\" size=\"" + std::to_wstring(kFontSize) + L"\" bold=\"true\"/>"
              L"<VerticalLayout bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FFB4C0CC\">"
              L"<Label name=\"caption\" height=\"" + std::to_wstring(kCaptionHeight) +
              L"\" font=\"1\" textcolor=\"#FF0E83FF\" bkcolor=\"#FFF1F5F9\" textpadding=\"12,0,12,0\" endellipsis=\"true\"/>"
              L"<Text name=\"text\" font=\"0\" textcolor=\"#FF333333\" textpadding=\"" + std::to_wstring(kTextPadX) + L"," +
              std::to_wstring(kTextPadTop) + L"," + std::to_wstring(kTextPadX) + L"," + std::to_wstring(kTextPadBottom) +
              L"\"/>"
              L"<HorizontalLayout height=\"" + std::to_wstring(kButtonRowHeight) + L"\" inset=\"" +
              std::to_wstring(kTextPadX) + L",8," + std::to_wstring(kTextPadX) + L",12\" childpadding=\"" +
              std::to_wstring(kButtonGap) + L"\">"
              L"<Control/>" + row +
              L"</HorizontalLayout></VerticalLayout></Window>";
}

void CMessageBoxWnd::InitWindow() {
    if (CControlUI* c = m_PaintManager.FindControl(L"caption")) c->SetText(caption_);
    if (CControlUI* t = m_PaintManager.FindControl(L"text")) t->SetText(text_);
}

// Yes and No without Cancel give 0, which callers must treat as "no way out" and not as an id.
int CMessageBoxWnd::CancelAnswer() const {
    if (std::find(buttons_.begin(), buttons_.end(), win::IDCANCEL) != buttons_.end()) return win::IDCANCEL;
    if (buttons_.size() == 1) return buttons_[0];
    return 0;
}

void CMessageBoxWnd::Answer(int id) {
    // Ignoring 0 makes Escape do nothing in a box that has only Yes and No.
    if (answer_ || !id) return;
    // Set before Close, so that a WM_CLOSE which follows passes HandleMessage as an answered one.
    answer_ = id;
    Close(static_cast<UINT>(id));
}

void CMessageBoxWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != L"click" || !msg.pSender) return;
    const CDuiString name = msg.pSender->GetName();
    for (int id : buttons_)
        if (name == ButtonName(id)) return Answer(id);
}

LRESULT CMessageBoxWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Both keys are taken before the base class sees them, so Enter gives the first button's
    // answer whichever control has the focus.
    if (msg == win::WM_KEYDOWN && (wParam == win::VK_RETURN || wParam == win::VK_ESCAPE)) {
        Answer(wParam == win::VK_RETURN ? buttons_.front() : CancelAnswer());
        return 0;
    }
    if (msg == win::WM_CLOSE && !answer_) {
        // A close that is no answer (the window manager's, the task bar's) counts as Escape;
        // a box without a way out stays.
        const int cancel = CancelAnswer();
        if (!cancel) return 0;
        // The message goes on with the answer in wParam, the same value Answer hands to Close.
        answer_ = cancel;
        wParam = static_cast<WPARAM>(cancel);
    }
    return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

int CMessageBoxWnd::Run(HWND owner) {
    // A child window given as owner is replaced by its top-level window.
    if (owner) owner = win::GetAncestor(owner, win::GA_ROOT);
    // If the window cannot be created, the caller still gets the id of one of the buttons, as with
    // a box that ended unanswered.
    if (!Create(owner, caption_.c_str(), win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN,
                win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, win::CW_USEDEFAULT, win::CW_USEDEFAULT, width_, height_))
        return CancelAnswer() ? CancelAnswer() : buttons_.front();
    // Above every window, the installer's topmost panels too: a question no one sees
    // is never answered.
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, 0, 0, width_, height_, win::SWP_NOMOVE | win::SWP_NOACTIVATE);
    CenterWindow();
    ShowModal();
    // The loop also ends for a quit message: the box goes with it, unanswered.
    if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
    if (answer_) return answer_;
    // With only Yes and No there is no cancel answer, so the first button, Yes, is returned.
    return CancelAnswer() ? CancelAnswer() : buttons_.front();
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    CMessageBoxWnd box(text, caption, type);
    return box.Run(owner);
}

}  // namespace dui
