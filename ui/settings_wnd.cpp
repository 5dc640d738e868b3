/*
 * Fills the options dialog from the settings store when the window opens, then turns control
 * notifications into stored values and immediate changes to the running program. Browser rows take
 * a separate path: a worker thread builds the list, puts it in the id table and posts its number,
 * and the window takes the list over on its own thread. From then on the window owns the row icons
 * and frees them when the rows are replaced or the window ends. The window object deletes itself
 * after its last message, so it must be created with new.
 */
#include "ui/settings_wnd.h"

#include <cstdint>
#include <cwchar>

#include "core/app.h"
#include "core/autostart.h"
#include "core/id_table.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "platform/toolkit/combo.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/option.h"
#include "ui/box_wnd.h"
#include "ui/confirm_wnd.h"
#include "ui/guide_prompt.h"
#include "ui/site_pages.h"

namespace {

// The worker's rows reach the window through the id table by this message.
constexpr win::UINT kBrowserRowsReady = win::WM_USER + 0x300;

// A name's position is the page index given to tabSettings, so this order must match the pages of
// the layout.
const wchar_t* const kPageOptions[] = {L"normalOpt", L"customOpt", L"individuationOpt", L"browserOpt"};

// Appends one row holding only the program path, with empty texts and icon 0. With a single row
// ShowBrowserState still shows the searching text.
void DefaultBrowserRow(CApp* app, ResultList& rows) {
    if (app == nullptr) return;
    rows.emplace_back(L"", app->GetDefaultBrowser(), L"", 0);
}

BrowserRowsSource& RowsSource() {
    static BrowserRowsSource source = &DefaultBrowserRow;
    return source;
}

class LoggingChooser : public IBrowserChooserOpener {
public:
    win::HWND Open(CSettingsWnd*, const ResultList&, win::POINT) override {
        LogInfo(L"Not built yet: browser chooser");
        return nullptr;
    }
};

std::unique_ptr<IBrowserChooserOpener>& Chooser() {
    static std::unique_ptr<IBrowserChooserOpener> chooser = std::make_unique<LoggingChooser>();
    return chooser;
}

// Destroys the handles but cannot clear them in the const list, so the caller has to drop or
// replace the rows afterwards. Icon 0 marks a row without one.
void FreeIcons(const ResultList& rows) {
    for (const ResultEntry& r : rows)
        if (r.icon != 0) win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(r.icon)));
}

win::HICON IconOf(const ResultEntry& row) { return reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(row.icon)); }

// These classes must stay client area to receive their clicks. The match is on the exact name a
// control reports, so a new kind of clickable control has to be added here.
bool IsHitTestClientClass(const std::wstring& cls) {
    return cls == L"ButtonUI" || cls == L"OptionUI" || cls == L"TextUI" || cls == L"EditUI" ||
           cls == L"ComboBoxUI" || cls == L"ComboUI" || cls == L"CheckBoxUI";
}

}  // namespace

// An empty function restores the default source instead of being stored, since calling an empty
// std::function throws.
void SetBrowserRowsSource(BrowserRowsSource source) {
    RowsSource() = source ? std::move(source) : BrowserRowsSource(&DefaultBrowserRow);
}

void SetBrowserChooserOpener(std::unique_ptr<IBrowserChooserOpener> opener) {
    Chooser() = opener ? std::move(opener) : std::make_unique<LoggingChooser>();
}

// Item 0 gives 1 | 0x10020 = 0x10021 and item 5 gives 0x10026. The number item + 1 fits in the low
// three bits, which are clear in 0x10020, so ItemOfShortKey can undo the OR: 0x10023 has low bits
// 3 and gives item 2. An index outside 0 to 5 gives -1.
int ShortKeyOfItem(int item) { return item >= 0 && item < 6 ? ((item + 1) | 0x10020) : -1; }

int ItemOfShortKey(int shortKey) {
    // Only the six SHORT_KEY values name an item; the low bits alone would also take
    // any other number whose last three bits are 1 to 6.
    return shortKey >= 0x10021 && shortKey <= 0x10026 ? (shortKey & 7) - 1 : -1;
}

// Reads the leading number and ignores what follows it: "45abc" gives 45, "250" gives 100, "-5"
// and "abc" give 0.
int TransparencyOfText(const std::wstring& text) {
    if (text.empty()) return 0;
    wchar_t* end = nullptr;
    // wcstol reports overflow through errno but does not clear it on success, so an older ERANGE
    // has to be wiped first.
    errno = 0;
    const long v = std::wcstol(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    if (v > 100 || (errno == ERANGE && v > 0)) return 100;
    if (v < 0) return 0;
    return static_cast<int>(v);
}

// The index is both the value stored under BOX_BORDER_COLOR and the number given to SetBorderSkin,
// so reordering the colours would change what stored settings mean.
const wchar_t* const CSettingsWnd::kBorderColours[5] = {L"#FF9D9D9E", L"#FFED1F27", L"#FFFFF541", L"#FF28ABE1",
                                                        L"#FF3BB64C"};

CSettingsWnd::CSettingsWnd(CBoxWnd* box, CApp* app) : box_(box), app_(app) {}

CSettingsWnd::~CSettingsWnd() { FreeIcons(browserRows_); }

// Without an app or a settings store this stops early, leaving the controls as the layout made
// them and starting no browser worker. Lookups are checked for null, so a control absent from the
// layout is passed over.
void CSettingsWnd::InitWindow() {
    browserChooser_ = nullptr;
    CenterWindow();
    if (app_ != nullptr) app_->RegisterWindow(hwnd_, this);
    CSettings* s = app_ != nullptr ? app_->settings.get() : nullptr;
    if (s == nullptr) return;
    const struct {
        const wchar_t* control;
        const wchar_t* key;
    } checks[] = {{L"startChk", L"AUTO_START"},
                  {L"updateChk", L"AUTO_UPDATE"},
                  {L"autohHideChk", L"HIDE_PER_TIME"},
                  {L"boxImgChk", L"BOX_IMG_SHOW"}};
    for (const auto& c : checks)
        if (auto* box = static_cast<dui::CCheckBoxUI*>(Find(c.control))) box->Selected(s->GetBool(c.key), false);
    if (dui::CControlUI* e = Find(L"transEdt")) e->SetText(std::to_wstring(s->GetInt(L"BOX_TRANSPARENT")).c_str());
    borderColours_.assign(std::begin(kBorderColours), std::end(kBorderColours));
    const int colour = s->GetInt(L"BOX_BORDER_COLOR");
    // A stored index outside the list shows the first colour, as the box falls back to its first frame.
    if (dui::CControlUI* combo = Find(L"selectBorderColor"))
        combo->SetAttribute(L"bkcolor", borderColours_[colour >= 0 && colour < 5 ? colour : 0].c_str());
    // Nonzero selects the default page option and locks the edit field through SetMainPageLook; 0
    // selects the user's own page and leaves the field editable.
    const int mainPage = s->GetInt(L"ISDEFAULT_MAIN_PAGE");
    SetMainPageLook(mainPage != 0);
    if (auto* opt = static_cast<dui::COptionUI*>(Find(mainPage != 0 ? L"defMainPageOpt" : L"otherMainPageOpt")))
        opt->Selected(true, false);
    if (dui::CControlUI* e = Find(L"mainPageEdt"))
        e->SetText((mainPage == 1 ? app_->staticMainPage : app_->GetMainPage()).c_str());
    StartBrowserIconThread();
    win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

// The worker looks the window handle up under its own thread id and the key "data", so both sides
// must use the same key and parameter kind. The lambda captures locals by reference and may run
// only before this method returns.
void CSettingsWnd::StartBrowserIconThread() {
    if (app_ == nullptr || app_->threadRegistry == nullptr) return;
    auto* record = new ThreadRecord;
    record->app = app_;
    win::HWND target = hwnd_;
    CThreadRegistry& registry = *app_->threadRegistry;
    registry.StartWorker(record, &CSettingsWnd::BrowserIconThread, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"data", target, 0);
    });
}

// The worker builds a list of its own and hands it over by message; it touches no
// control and no member of the window, which may close meanwhile.
win::DWORD CSettingsWnd::BrowserIconThread(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    if (record == nullptr || record->app == nullptr) return 13;
    CApp* app = record->app;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD id = record->threadId;
    auto target = static_cast<win::HWND>(registry.GetParam(PARAMS_BORROWED, id, L"data"));
    auto rows = std::make_unique<ResultList>();
    RowsSource()(app, *rows);
    // Store takes the list away, so this copy keeps the icon handles reachable. If the window is
    // gone or the post fails, the worker frees the icons itself; after a successful post they
    // belong to the window and must not be freed here.
    const ResultList copy = *rows;
    const int stored = registry.GetIdTable().Store(std::move(rows));
    if (!win::IsWindow(target) || !win::PostMessageW(target, kBrowserRowsReady, static_cast<win::WPARAM>(stored), 0))
        FreeIcons(copy);
    registry.RemoveTask(id);
    return 0;
}

// The old icons are freed first, because the assignment overwrites the list of their handles. The
// label is then set from the new first row, or to null for an empty list, so it does not keep an
// icon just destroyed.
void CSettingsWnd::TakeBrowserRows(ResultList rows) {
    FreeIcons(browserRows_);
    browserRows_ = std::move(rows);
    auto* label = static_cast<dui::CLabelUI*>(Find(L"defBrowserLbl"));
    if (label != nullptr) label->SetBkIcon(browserRows_.empty() ? nullptr : IconOf(browserRows_[0]));
}

// WS_VISIBLE is masked out of the style (0x96C80000 becomes 0x86C80000), so the notice stays
// hidden until its texts are set and it is centred.
void CSettingsWnd::ShowNotice(const wchar_t* caption, const wchar_t* text) {
    auto* notice = new ConfirmWnd(hwnd_, 1);
    if (notice->Create(hwnd_, L"确认", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0) != nullptr) {
        notice->SetConfirmId(0);
        notice->SetTexts(caption, text);
        notice->CenterOnScreen();
        notice->ShowWindow(true, false);
    }
}

void CSettingsWnd::SetMainPageLook(bool isDefault) {
    if (dui::CControlUI* ctn = Find(L"mainPageCtn")) ctn->SetBorderColor(isDefault ? 0xFFA0A0A0 : 0xFF808080);
    if (auto* edit = static_cast<dui::CEditUI*>(Find(L"mainPageEdt"))) {
        edit->SetTextColor(isDefault ? 0xFFA0A0A0 : 0xFF404040);
        edit->SetEnabled(!isDefault);
    }
}

// Brings the field, the box and the store to the same value. 250 is written back as 100, and 007
// as 7 because the comparison is on text.
void CSettingsWnd::ApplyTransparency() {
    dui::CControlUI* edit = Find(L"transEdt");
    if (edit == nullptr || app_ == nullptr) return;
    const int v = TransparencyOfText(edit->GetText());
    if (std::to_wstring(v) != std::wstring(edit->GetText())) edit->SetText(std::to_wstring(v).c_str());
    if (box_ != nullptr) box_->SetOpacity(v);
    app_->settings->SetInt(L"BOX_TRANSPARENT", v);
}

// A single row is just the default browser, so the button stays disabled with the searching text.
// From two rows on there is something to choose.
void CSettingsWnd::ShowBrowserState() {
    dui::CControlUI* label = Find(L"defBrowserLbl");
    dui::CControlUI* change = Find(L"changeBtn");
    const bool known = browserRows_.size() > 1;
    if (label != nullptr) label->SetVisible(known);
    if (change != nullptr) {
        change->SetEnabled(known);
        change->SetText(known ? L"更改设置" : L"正在查找");
    }
}

void CSettingsWnd::SelectTab(int index) {
    auto* options = static_cast<dui::CContainerUI*>(Find(L"optionCtn"));
    if (options == nullptr || index < 0 || index >= options->GetCount()) return;
    if (auto* opt = static_cast<dui::COptionUI*>(options->GetItemAt(index)->GetInterface(L"Option"))) opt->Selected(true);
}

// Row 0 is the default browser already, so only rows from 1 up change anything. The index refers
// to browserRows_, the list given to the chooser, and that list keeps ownership of the icon shown
// in the label.
void CSettingsWnd::OnBrowserChosen(int row) {
    if (row <= 0 || row >= static_cast<int>(browserRows_.size())) return;
    const ResultEntry& chosen = browserRows_[static_cast<size_t>(row)];
    if (chosen.value.empty() || app_ == nullptr) return;
    if (auto* label = static_cast<dui::CLabelUI*>(Find(L"defBrowserLbl"))) label->SetBkIcon(IconOf(chosen));
    app_->SetDefaultBrowser(chosen.value.c_str());
}

// Routes by notification type, then by control name or option group. app_ is checked once here for
// all branches; box_ may be null and is tested where it is used.
void CSettingsWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || app_ == nullptr) return;
    CSettings& s = *app_->settings;
    const std::wstring name = msg.pSender->GetName();
    if (msg.sType == L"click") {
        // A check box reports its click before it toggles: store the opposite of its state.
        auto* check = static_cast<dui::CCheckBoxUI*>(msg.pSender->GetInterface(L"CheckBox"));
        const bool turnOn = check != nullptr && !check->GetCheck();
        if (name == L"startChk") {
            if (turnOn) SetAutoStart();
            else RemoveAutoStart();
            s.SetBool(L"AUTO_START", turnOn);
        } else if (name == L"updateChk") {
            s.SetBool(L"AUTO_UPDATE", turnOn);
        } else if (name == L"autohHideChk") {
            s.SetBool(L"HIDE_PER_TIME", turnOn);
        } else if (name == L"boxImgChk") {
            s.SetBool(L"BOX_IMG_SHOW", turnOn);
            CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_SET_MODE_ICON, turnOn ? 2 : 0, 0);
        } else if (name == L"btnAlter") {
            if (app_->loggedIn) {
                OpenSitePage(app_, L"/editpass.php",
                             {{L"uid", app_->GetLoggedInUser()}, {L"source", app_->GetCommCode()}});
                // The window leaves the app's register before it starts closing; OnFinalMessage
                // unregisters it too, for the other ways a window can end.
                app_->UnregisterWindow(hwnd_);
                Close(0);
            } else {
                ShowNotice(L"请登录", L"您还没有登录，请先登录");
            }
        } else if (name == L"updateBtn") {
            if (app_->updateSettled.load()) {
                if (dui::CControlUI* ok = Find(L"updateOkLbl")) ok->SetVisible(true);
            } else {
                app_->CheckForUpdate(true);
            }
        } else if (name == L"changeBtn") {
            // A handle that is no longer a window counts as closed, so a new chooser opens only
            // when the last one is gone. With the dialog at (100, 100) the chooser is asked for at
            // (300, 165).
            if (browserChooser_ == nullptr || !win::IsWindow(browserChooser_)) {
                win::RECT r{};
                win::GetWindowRect(hwnd_, &r);
                browserChooser_ = Chooser()->Open(this, browserRows_, win::POINT{r.left + 200, r.top + 65});
            }
        }
    } else if (msg.sType == L"killfocus") {
        if (name == L"transEdt") {
            ApplyTransparency();
        } else if (name == L"mainPageEdt") {
            auto* other = static_cast<dui::COptionUI*>(Find(L"otherMainPageOpt"));
            const std::wstring text = msg.pSender->GetText();
            // The field can also lose focus when emptied or while the default page is selected;
            // the stored page is then left as it was.
            if (!text.empty() && other != nullptr && other->IsSelected()) {
                if (!CSettings::CanStore(text)) {
                    // Applied for this run only, it would quietly turn back into
                    // the old page at the next start.
                    msg.pSender->SetText(app_->mainPage.c_str());
                    ShowNotice(L"主页未保存", L"主页地址中有无法保存的字符，请换一个地址");
                    return;
                }
                app_->mainPage = text;
                s.SetString(L"BOX_MAIN_PAGE", text);
            }
        }
    } else if (msg.sType == L"itemselect") {
        if (name == L"selectBorderColor") {
            // An index of -1 stays negative through the two casts and fails the range check.
            const int i = static_cast<int>(static_cast<long long>(msg.wParam));
            if (i >= 0 && i < static_cast<int>(borderColours_.size())) {
                msg.pSender->SetAttribute(L"bkcolor", borderColours_[static_cast<size_t>(i)].c_str());
                if (box_ != nullptr) box_->SetBorderSkin(i);
                s.SetInt(L"BOX_BORDER_COLOR", i);
            }
        } else if (name == L"shortKeyCmb") {
            // The window's own selection of the stored key registers nothing again.
            if (selectingStoredKey_) {
                flags_ |= 1;
                return;
            }
            flags_ |= 1;
            const int v = ShortKeyOfItem(static_cast<dui::CComboUI*>(msg.pSender)->GetCurSel());
            if (v < 0) return;
            app_->RegisterSummonHotKey(v);
            s.SetInt(L"SHORT_KEY", v);
        }
    } else if (msg.sType == L"selectchanged") {
        auto* opt = static_cast<dui::COptionUI*>(msg.pSender->GetInterface(L"Option"));
        const std::wstring group = opt != nullptr ? std::wstring(opt->GetGroup()) : std::wstring();
        if (group == L"MainPageRadio") {
            const bool isDefault = name == L"defMainPageOpt";
            SetMainPageLook(isDefault);
            s.SetInt(L"ISDEFAULT_MAIN_PAGE", isDefault ? 1 : 0);
        } else if (group == L"settings") {
            if (dui::CControlUI* c = Find(L"browserCtn")) c->SetVisible(false);
            if (name == L"browserOpt") ShowBrowserState();
            int page = -1;
            for (int i = 0; i < 4; ++i)
                if (name == kPageOptions[i]) page = i;
            if (page < 0) return;
            if (auto* tabs = static_cast<dui::CTabLayoutUI*>(Find(L"tabSettings"))) tabs->SelectItem(page);
            if (page == 2) {
                // A stored value that names no item, such as 0, maps to -1 and leaves the combo as
                // it is.
                const int item = ItemOfShortKey(s.GetInt(L"SHORT_KEY"));
                auto* combo = static_cast<dui::CComboUI*>(Find(L"shortKeyCmb"));
                if (combo != nullptr && item >= 0 && combo->GetCurSel() != item) {
                    selectingStoredKey_ = true;
                    combo->SelectItem(item);
                    selectingStoredKey_ = false;
                }
            }
        }
    }
}

dui::LRESULT CSettingsWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
    // OnNcHitTest reports the background as caption, so a left click there arrives as this
    // non-client message and not as a client click.
    case win::WM_NCLBUTTONDOWN:
        // Leaving the transparency field applies its value.
        if (dui::CControlUI* e = Find(L"transEdt"))
            if (m_PaintManager.GetFocus() == e) m_PaintManager.SetFocus(nullptr);
        break;
    // A right click on the background closes the dialog: the press is noted here, and the release
    // acts only once a press has been seen.
    case win::WM_NCRBUTTONDOWN:
        closePending_ = true;
        return 0;
    case win::WM_NCRBUTTONUP:
        if (closePending_) {
            if (CGuidePrompt* step = GuideSlot(app_, 5); step != nullptr && step->IsPromptOpen()) {
                step->Close();
                win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
            }
            if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
            Close(0);
        }
        return 0;
    case win::WM_MOVE:
        // The settings step moves with the window and stays in front of it.
        if (CGuidePrompt* step = GuideSlot(app_, 5); step != nullptr && step->IsPromptOpen()) {
            FollowGuideWindow(app_, 5, hwnd_);
            step->ShowWindows();
            step->ClipLabel();
            win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        }
        break;
    case win::WM_DESTROY:
        // However the window ends, its step ends with it.
        CloseGuideSteps(app_, 5, 5);
        break;
    case UM_COMMIT_FIELDS:
        // The field being edited is left, so its value is stored as on any loss of focus.
        m_PaintManager.SetFocus(nullptr);
        return 0;
    case UM_UP_TO_DATE:
        if (dui::CControlUI* ok = Find(L"updateOkLbl")) ok->SetVisible(true);
        if (dui::CControlUI* b = Find(L"updateBtn")) b->SetEnabled(false);
        return 0;
    // wParam is the number the worker got from Store. The list is taken only while fewer than two
    // rows are held. If UM_BROWSERS_FOUND has already brought the full list, the late one is
    // refused and its icons are freed.
    case kBrowserRowsReady: {
        if (app_ == nullptr) return 0;
        auto rows = app_->threadRegistry->GetIdTable().Find<ResultList>(static_cast<int>(wParam));
        if (rows != nullptr && browserRows_.size() < 2) {
            TakeBrowserRows(*rows);
            if (Find(L"browserOpt") != nullptr &&
                static_cast<dui::COptionUI*>(Find(L"browserOpt"))->IsSelected())
                ShowBrowserState();
        } else if (rows != nullptr) {
            FreeIcons(*rows);
        }
        return 0;
    }
    // Asks the source again, this time on the window's own thread, unless more than one row is
    // already held. The button changes only if the label is still hidden and at least two rows are
    // known.
    case UM_BROWSERS_FOUND: {
        if (browserRows_.size() < 2 && app_ != nullptr) {
            ResultList rows;
            RowsSource()(app_, rows);
            TakeBrowserRows(std::move(rows));
        }
        dui::CControlUI* label = Find(L"defBrowserLbl");
        if (label == nullptr || label->IsVisible() || browserRows_.empty()) return 0;
        if (browserRows_.size() > 1) ShowBrowserState();
        return 0;
    }
    default:
        break;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

// Makes the dialog draggable by its background: controls outside the listed classes count as
// caption, while a point over no control is client area. lParam holds screen coordinates, so they
// are converted before the lookup.
dui::LRESULT CSettingsWnd::OnNcHitTest(dui::UINT, dui::WPARAM, dui::LPARAM lParam, dui::BOOL& bHandled) {
    bHandled = TRUE;
    win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ScreenToClient(hwnd_, &pt);
    dui::CControlUI* c = m_PaintManager.FindControl(pt);
    if (c == nullptr || IsHitTestClientClass(c->GetClass())) return win::HTCLIENT;
    return win::HTCAPTION;
}

// The base class still works on the object, so the deletion comes last and no member may be
// touched after it.
void CSettingsWnd::OnFinalMessage(dui::HWND hwnd) {
    if (app_ != nullptr) app_->UnregisterWindow(hwnd);
    CBaseShadowWnd::OnFinalMessage(hwnd);
    delete this;
}
