// The settings window on the real box: the hot key, autostart, opacity and frame
// colour take effect at once and are stored.
#include <gtest/gtest.h>

#include <fstream>

#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/toolkit/combo.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/programs/box_test_env.h"
#include "ui/dialog_openers.h"
#include "ui/settings_wnd.h"
#include "ui/site_pages.h"
#include "platform/win32/shell.h"

// The settings window shows hot keys as combo items but stores them as values, so the two mappings
// must be exact inverses. The value is 65569 plus the item: item 1 is 65570, which the hot key
// test below expects in the settings.
TEST(SettingsWnd, ShortKeyItemsBothWays) {
    const struct {
        int item, value;
    } items[] = {{0, 65569}, {1, 65570}, {2, 65571}, {3, 65572}, {4, 65573}, {5, 65574}};
    for (const auto& c : items) {
        EXPECT_EQ(ShortKeyOfItem(c.item), c.value);
        EXPECT_EQ(ItemOfShortKey(c.value), c.item);
    }
    // Values whose low bits alone would name an item select none.
    for (int v : {0, 1, 65568, 65575, 0x20021, 0x10029, -1}) EXPECT_EQ(ItemOfShortKey(v), -1) << v;
    // Item 6 is the first one past the table. Like an unknown value in the other direction, it
    // gives -1 rather than the nearest entry.
    for (int i : {-1, 6, 100}) EXPECT_EQ(ShortKeyOfItem(i), -1) << i;
}

// The text becomes a percentage held to 0 through 100. Text without a number counts as 0, and a
// number too large for an integer ends at 100 instead of wrapping round.
TEST(SettingsWnd, TransparencyText) {
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {{L"150", 100}, {L"-5", 0}, {L"", 0}, {L"abc", 0}, {L"42", 42}, {L"100", 100},
                 {L"0", 0},     {L"99999999999999999999", 100}};
    for (const auto& c : cases) EXPECT_EQ(TransparencyOfText(c.text), c.value) << WideToUtf8(c.text);
}

namespace {

// Goes through the box's own ShowSettings, with the openers installed first, then looks the window
// up by class. The result is null if there is not exactly one such window or its object has
// another type, so callers assert on it before use.
CSettingsWnd* OpenSettings(BoxTestEnv& t, int tab) {
    InstallDialogOpeners();
    t.box().ShowSettings(tab);
    t.Pump();
    auto found = WindowsOfClass(L"SettingWnd");
    if (found.size() != 1) return nullptr;
    return dynamic_cast<CSettingsWnd*>(t.app().FindWindowObject(found[0]));
}

// The name must belong to a control of this window, because callers dereference the result
// straight away.
dui::CControlUI* Find(CSettingsWnd* w, const wchar_t* name) { return w->GetPaintManager()->FindControl(name); }

}  // namespace

TEST(SettingsWnd, TheChosenHotKeyIsGrabbedAtOnceAndStored) {
    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 2);
    ASSERT_NE(w, nullptr);
    auto* combo = static_cast<dui::CComboUI*>(Find(w, L"shortKeyCmb"));
    // Opening on the appearance page shows the stored key.
    EXPECT_EQ(combo->GetCurSel(), ItemOfShortKey(t.app().GetSettings().GetInt(L"SHORT_KEY")));
    // Selecting the item is the whole action: no confirm step follows before the new value is
    // expected in the settings.
    combo->SelectItem(1);
    t.Pump();
    EXPECT_EQ(t.app().GetSettings().GetInt(L"SHORT_KEY"), 65570);
    // The box is hidden first, so that its being visible later can come only from the key press.
    t.box().HideBox();
    t.Pump();
    ASSERT_FALSE(win::IsWindowVisible(t.hwnd()));
    // VK_MENU is the Alt key, so this presses Alt+Space, the combination the box must answer once
    // item 1 is chosen.
    t.PressWith({win::VK_MENU}, win::VK_SPACE);
    EXPECT_TRUE(t.PumpUntil([&] { return win::IsWindowVisible(t.hwnd()) != FALSE; }));
    // Asking again keeps the one window and its page.
    t.box().ShowSettings(0);
    t.Pump();
    EXPECT_EQ(WindowsOfClass(L"SettingWnd").size(), 1u);
    // The window goes while t is still alive, and the pump handles what its closing posts before
    // the environment is torn down.
    win::DestroyWindow(w->GetHWND());
    t.Pump();
}

TEST(SettingsWnd, AutostartOpacityAndFrameTakeEffectAtOnce) {
    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 0);
    ASSERT_NE(w, nullptr);
    // Autostart is a desktop entry in the autostart folder of the config home, so the file's
    // presence must agree with the setting.
    const std::string entry = t.env().home().ConfigHome() + "/autostart/kelo-run-kelo.desktop";
    // The starting state is read instead of assumed. The first activation must flip both setting
    // and file, and the second must bring both back, whichever state came first.
    const bool wasOn = t.app().GetSettings().GetBool(L"AUTO_START");
    Find(w, L"startChk")->Activate();
    EXPECT_EQ(t.app().GetSettings().GetBool(L"AUTO_START"), !wasOn);
    EXPECT_EQ(std::ifstream(entry).good(), !wasOn);
    Find(w, L"startChk")->Activate();
    EXPECT_EQ(t.app().GetSettings().GetBool(L"AUTO_START"), wasOn);
    EXPECT_EQ(std::ifstream(entry).good(), wasOn);

    w->SelectTab(2);
    t.Pump();
    dui::CControlUI* trans = Find(w, L"transEdt");
    // Values out of range are corrected in the field as well as in the setting. The 60 comes last
    // because the opacity check after the loop relies on it.
    const struct {
        const wchar_t* typed;
        const wchar_t* shown;
        int stored;
    } cases[] = {{L"150", L"100", 100}, {L"-5", L"0", 0}, {L"", L"0", 0}, {L"60", L"60", 60}};
    for (const auto& c : cases) {
        trans->SetText(c.typed);
        // Giving the field the focus and taking it away ends the edit as leaving the field would.
        // The text is set beforehand, so it is already there when the focus goes.
        w->GetPaintManager()->SetFocus(trans);
        w->GetPaintManager()->SetFocus(nullptr);
        t.Pump();
        EXPECT_EQ(std::wstring(trans->GetText()), c.shown);
        EXPECT_EQ(t.app().GetSettings().GetInt(L"BOX_TRANSPARENT"), c.stored);
    }
    // The percentage becomes an opacity on a scale to 255: 60 * 255 / 100 is 153. Multiplying
    // first matters, as 60 / 100 in integers would be 0.
    EXPECT_EQ(t.box().GetPaintManager()->GetTransparent(), 60 * 255 / 100);

    // No pump stands between the selection and the check, so the colour has to be stored before
    // SelectItem returns.
    static_cast<dui::CComboUI*>(Find(w, L"selectBorderColor"))->SelectItem(3);
    EXPECT_EQ(t.app().GetSettings().GetInt(L"BOX_BORDER_COLOR"), 3);
    win::DestroyWindow(w->GetHWND());
    t.Pump();
}


TEST(SettingsWnd, ThePasswordPageAddressCarriesTheUserAsOneEncodedArgument) {
    // The slash ending the base and the one starting the page merge into one. Inside a value, &
    // becomes %26, a space + and = %3D, so a value cannot start a parameter of its own.
    EXPECT_EQ(SitePageAddress(L"https://h.example/", L"/editpass.php", {{L"uid", L"a&b c"}, {L"source", L"x=1"}}),
              L"https://h.example/editpass.php?uid=a%26b+c&source=x%3D1");
    EXPECT_EQ(SitePageAddress(L"https://h.example", L"/user.php"), L"https://h.example/user.php");
    // An address that grows too long comes back empty instead of cut short, since a cut could fall
    // inside the user name.
    EXPECT_EQ(SitePageAddress(L"https://h.example", L"/editpass.php", {{L"uid", std::wstring(500, L'a')}}), L"");
    EXPECT_EQ(SitePageAddress(L"", L"/user.php"), L"");

    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 1);
    ASSERT_NE(w, nullptr);
    std::vector<win::ShellExecuteCall> calls;
    // The recorder writes to calls by reference, so it must be removed before calls goes out of
    // scope.
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& c) {
        calls.push_back(c);
        return true;
    });
    t.app().loggedIn = true;
    // The name holds spaces, quotes and a word that looks like an option. Put unencoded into a
    // command line it could split into several arguments, which the check on the size of argv
    // would show.
    t.app().userName = L"u \"--new-window file:///etc\"";
    Find(w, L"btnAlter")->Activate();
    t.Pump();
    // Removed ahead of the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    win::SetShellExecuteRecorder(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    // The browser gets the address as one argument, the user name encoded inside it.
    ASSERT_EQ(calls[0].argv.size(), 2u);
    // The text is searched for, not compared whole, because the server address before it and the
    // source value after it are not fixed here.
    EXPECT_NE(calls[0].argv[1].find("/editpass.php?uid=u+%22--new-window+file%3A%2F%2F%2Fetc%22&source="),
              std::string::npos)
        << calls[0].argv[1];
    // Opening the page closes the settings window by itself, so this test does not destroy it.
    EXPECT_TRUE(t.PumpUntil([&] { return WindowsOfClass(L"SettingWnd").empty(); }));
}

TEST(SettingsWnd, WithoutALoginThePasswordButtonAsksToLogInAndStaysOpen) {
    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 1);
    ASSERT_NE(w, nullptr);
    // Set after the window is open, so the button has to look at the login state when it is
    // pressed.
    t.app().loggedIn = false;
    Find(w, L"btnAlter")->Activate();
    t.Pump();
    EXPECT_EQ(WindowsOfClass(L"ConfirmDlg").size(), 1u);
    EXPECT_EQ(WindowsOfClass(L"SettingWnd").size(), 1u);
    win::DestroyWindow(w->GetHWND());
    t.Pump();
}

TEST(SettingsWnd, TheCombosShowTheirDropArrowAndTheHotKeyTextIsCentred) {
    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 2);
    ASSERT_NE(w, nullptr);
    t.Pump();
    // The first and last columns inside the frame where something other than white shows.
    auto ink = [&](const win::RECT& r) {
        // Both stay -1 if the area is all white. Columns run left to right, so first is set once
        // while last moves on with each column that has ink; one such pixel settles a column.
        int first = -1, last = -1;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if ((win::headless::WindowPixel(w->GetHWND(), x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    const win::RECT c = Find(w, L"shortKeyCmb")->GetPos();
    // The arrow is looked for in the rightmost 14 pixels. The inset of 2 keeps the combo's frame
    // out, as its pixels would count as ink.
    const auto arrow = ink({c.right - 14, c.top + 2, c.right - 2, c.bottom - 2});
    EXPECT_GE(arrow.first, 0);
    const win::RECT room{c.left + 2, c.top + 2, c.right - 14, c.bottom - 2};
    const auto text = ink(room);
    ASSERT_GE(text.first, 0);
    // The middle of the ink may be up to 3 pixels off the middle of the room: ink from 20 to 79
    // has its middle at 49, which passes in a room from 3 to 97 with its middle at 50.
    EXPECT_NEAR((text.first + text.second) / 2, (room.left + room.right) / 2, 3);
    win::DestroyWindow(w->GetHWND());
    t.Pump();
}

namespace {

// Clicks the middle of a control with the mouse, so the focus moves as it would for a user. The
// position is relative to the client area and has to be converted, since ClickAt takes screen
// coordinates.
void ClickOn(BoxTestEnv& t, CSettingsWnd* w, const wchar_t* name) {
    const win::RECT& r = Find(w, name)->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(w->GetHWND(), &p);
    t.ClickAt(p.x, p.y);
}

}  // namespace

// A value typed into a field that still has the focus is in the settings file that
// the exit writes: when kelo is told to quit with the window open, and when the window
// was closed first by its right click (its only way to close).
TEST(SettingsWnd, AFieldStillBeingEditedIsSavedHoweverTheWindowEnds) {
    const struct {
        int tab;
        const wchar_t* option;  // clicked first, or null
        const wchar_t* field;
        const wchar_t* typed;
        const wchar_t* key;
    } cases[] = {
        {2, nullptr, L"transEdt", L"77", L"BOX_TRANSPARENT"},
        {3, L"otherMainPageOpt", L"mainPageEdt", L"http://home.example/", L"BOX_MAIN_PAGE"},
    };
    // Each of the four combinations gets its own environment and window, so a value saved in one
    // run cannot make the next one pass.
    for (const bool rightClick : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(WideToUtf8(c.field) + (rightClick ? " closed by its right click" : " open at the quit"));
            BoxTestEnv t;
            CSettingsWnd* w = OpenSettings(t, c.tab);
            ASSERT_NE(w, nullptr);
            if (c.option != nullptr) ClickOn(t, w, c.option);
            ClickOn(t, w, c.field);
            // Selects the old text, so that the typing replaces it instead of adding to it.
            t.PressWith({win::VK_CONTROL}, 'A');
            t.Type(c.typed);
            ASSERT_EQ(std::wstring(Find(w, c.field)->GetText()), c.typed);
            // The field must still have the focus here. Had it been left already, the value could
            // have been stored by that, and the run would say nothing about ending in mid-edit.
            ASSERT_EQ(w->GetPaintManager()->GetFocus(), Find(w, c.field));
            if (rightClick) {
                // The blank area below the page options drags the window; its right click closes it.
                win::RECT r{};
                win::GetWindowRect(w->GetHWND(), &r);
                const win::POINT blank{r.left + 60, r.bottom - 30};
                // Confirms that the point lies on the draggable background and not on a control
                // before the right click relies on it.
                ASSERT_EQ(win::SendMessageW(w->GetHWND(), win::WM_NCHITTEST, 0, win::MAKELPARAM(blank.x, blank.y)),
                          win::HTCAPTION);
                t.ClickAt(blank.x, blank.y, true);
                ASSERT_TRUE(t.PumpUntil([&] { return WindowsOfClass(L"SettingWnd").empty(); }));
                EXPECT_EQ(t.app().GetSettings().GetString(c.key), c.typed);
            }
            // The quit request of a second start ("kelo quit").
            win::COPYDATASTRUCT data{};
            // SendMessageW returns once the box has handled the request, so data may be a local
            // and the file can be read on the next line.
            win::SendMessageW(t.hwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
            EXPECT_EQ(kelo_test::AppEnvironment::ReadZq(t.env().TarnelFolder() + "/user/default.zq")[c.key], c.typed);
            t.Pump();
        }
}

// A main page the settings file cannot hold is not taken for this run either: it
// would quietly turn back into the old one at the next start.
TEST(SettingsWnd, AMainPageThatCannotBeStoredIsRefusedWhereItIsTyped) {
    BoxTestEnv t;
    CSettingsWnd* w = OpenSettings(t, 3);
    ASSERT_NE(w, nullptr);
    const std::wstring before = t.app().mainPage;
    const std::wstring stored = t.app().settings->GetString(L"BOX_MAIN_PAGE");
    ClickOn(t, w, L"otherMainPageOpt");
    ClickOn(t, w, L"mainPageEdt");
    t.PressWith({win::VK_CONTROL}, 'A');
    const std::wstring typed = L"https://例子.测试/\U0001F600";
    t.Type(typed);
    // Makes sure the whole text, emoji included, reached the field; otherwise lost input could
    // pass for a refusal.
    ASSERT_EQ(std::wstring(Find(w, L"mainPageEdt")->GetText()), typed);
    Find(w, L"mainPageEdt")->GetManager()->SetFocus(nullptr);
    t.Pump();
    EXPECT_EQ(t.app().mainPage, before);
    // The refusal is complete: the field goes back to the old page too, so it does not show an
    // address that is not in use.
    EXPECT_EQ(std::wstring(Find(w, L"mainPageEdt")->GetText()), before);
    EXPECT_EQ(WindowsOfClass(L"ConfirmDlg").size(), 1u);
    t.Capture("settings_main_page_refused.png");
    // Writes the file now, to show that the refused address did not slip into the settings that
    // get saved.
    t.app().SaveSettings();
    EXPECT_EQ(kelo_test::AppEnvironment::ReadZq(t.env().TarnelFolder() + "/user/default.zq")[L"BOX_MAIN_PAGE"],
              stored);
    win::DestroyWindow(w->GetHWND());
    t.Pump();
}
