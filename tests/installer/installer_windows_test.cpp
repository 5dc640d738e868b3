// The installer's windows on the headless desktop: the group's origin and offsets,
// re-anchoring by UM_PANEL_MOVED, the hit-test classes, the invitation box, the
// help page at the end, and the end of a run whose last window was closed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "core/text_file.h"
#include "installer/install_context.h"
#include "installer/installer_main.h"
#include "installer/invitation_wnd.h"
#include "installer/option_wnds.h"
#include "installer/progress_wnd.h"
#include "installer/window_group.h"
#include "installer/window_keeper.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "tests/installer/installer_driver.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/test_home.h"

namespace {

using installer_test::Pump;

// Drives the installer's windows on a headless desktop and compares what they leave behind: window
// rectangles, message boxes, files and the flags of the context. The fixture gives each test a
// home, a window group and a context that points at the group. Tests that check positions first
// set the work area, then make the first stage, because the group's origin comes from the work
// area and each window sits at a fixed offset from that origin. Input goes in as messages, clicks
// or direct calls, and the queue is run before results that depend on it are read.
win::RECT Rect(win::HWND h) {
    win::RECT rc{};
    win::GetWindowRect(h, &rc);
    return rc;
}

// The monitor is 40 pixels taller than its work area, as with a taskbar along the bottom: a work
// area of 1920 by 1040 belongs to a monitor of 1920 by 1080.
void SetWorkArea(int width, int height) {
    win::headless::SetMonitors({{win::RECT{0, 0, width, height + 40}, win::RECT{0, 0, width, height}}});
}

// Runs the queue; true when a quit message came.
bool PumpUntilQuit() {
    win::MSG msg{};
    bool quit = false;
    // PeekMessageW does not wait, so the loop ends when the queue is empty. The guard stops it
    // after 10000 messages, so windows that keep posting to each other cannot hang the test.
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        // PeekMessageW hands out WM_QUIT like any other message, so it has to be noticed here. The
        // loop goes on afterwards, so messages still queued are dispatched and do not reach the
        // next test.
        if (msg.message == win::WM_QUIT) quit = true;
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
    return quit;
}

class InstallerWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        CShadowWnd::SetProgram(ShadowProgram::Installer);
        // The context holds only a pointer; the group is declared before it and so outlives it.
        context.group = &group;
    }
    void TearDown() override {
        // The windows go first, while the group and context they work with still exist. The queue
        // is then drained so that no late message or quit request leaks into the next test, and
        // only after that are the process-wide monitors and program setting put back.
        ReleaseInstallerWindows();
        PumpUntilQuit();
        win::headless::ResetMonitors();
        CShadowWnd::SetProgram(ShadowProgram::Kelo);
    }
    // The first stage as the installer makes it.
    void MakeFirstStage() {
        // The stage is two windows: the ready bar is returned and the choice panel is reached
        // through it. Both pointers stay null in tests that never call this.
        ready = ShowFirstStage(context);
        choice = ready->ChoicePanel();
        windows = {ready, choice};
        Pump();
    }

    // Declared first, so the home exists before the other members are built and is removed after
    // they are gone.
    kelo_test::TestHome home;
    WindowGroup group;
    InstallContext context;
    CInstallerReadyBar* ready = nullptr;
    CInstallerChoiceWnd* choice = nullptr;
    std::vector<CXMLWnd*> windows;
};

TEST_F(InstallerWindowsTest, TheGroupIsPlacedFromTheWorkArea) {
    struct Case {
        // The group is centred across the work area: (1920 - 388) / 2 = 766 and (1366 - 388) / 2 =
        // 489. The expected tops are 102 and 60.
        int width, height, left, top;
    } cases[] = {{1920, 1040, 766, 102}, {1366, 728, 489, 60}};
    for (const Case& c : cases) {
        SetWorkArea(c.width, c.height);
        WindowGroup g;
        ComputeGroupOrigin(g);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.right, c.left + 388);
        EXPECT_EQ(g.bottom, c.top + 450);
        EXPECT_TRUE(g.linked);
    }
    SetWorkArea(1920, 1040);
    MakeFirstStage();
    EXPECT_EQ(Rect(ready->GetHWND()).left, 766);
    EXPECT_EQ(Rect(ready->GetHWND()).top, 102);
    // The choice panel sits 45 below the group's top: 102 + 45 = 147.
    EXPECT_EQ(Rect(choice->GetHWND()).top, 147);
    choice->ShowPathBar();
    Pump();
    ASSERT_NE(choice->PathBar(), nullptr);
    windows.push_back(choice->PathBar());
    EXPECT_EQ(Rect(choice->PathBar()->GetHWND()).left, 766);
    // The path bar sits 249 below the group's top: 102 + 249 = 351. Its horizontal offset is 0,
    // like that of the other windows.
    EXPECT_EQ(Rect(choice->PathBar()->GetHWND()).top, 351);
    // A second "自定义" changes nothing.
    CInstallerPathBar* bar = choice->PathBar();
    choice->ShowPathBar();
    EXPECT_EQ(choice->PathBar(), bar);
    installer_test::Capture("ready_with_path_bar");
}

// The pictures the windows name by number are drawn at build time and carried by
// the program: each decodes at its size, with its colour where it is solid.
TEST_F(InstallerWindowsTest, EveryPictureTheWindowsNameByNumberIsCarriedAtItsSize) {
    struct Case {
        int id, width, height;
        int x, y;
        std::uint32_t colour;  // at (x, y), 0xAARRGGBB straight; 0 for a shade checked for some ink only
    } cases[] = {
        {111, 14, 14, 7, 3, 0xFF0E83FF}, {112, 14, 14, 1, 6, 0xFFA0A0A0},  {149, 32, 32, 0, 0, 0},
        {150, 5, 24, 2, 12, 0xFF0E83FF}, {151, 30, 20, 15, 10, 0xFF0E83FF}, {152, 30, 20, 15, 10, 0xFF085ABE},
        {153, 30, 20, 15, 10, 0xFF5AAAFF}, {157, 24, 38, 12, 19, 0xFFBEDEFF}, {159, 48, 48, 0, 0, 0},
        {161, 412, 62, 200, 30, 0xFFE6F1FF}, {165, 214, 44, 12, 10, 0xFF0E83FF},
    };
    for (const Case& c : cases) {
        win::HRSRC found = win::FindResourceW(nullptr, win::MAKEINTRESOURCEW(c.id), L"PNG");
        ASSERT_NE(found, nullptr) << c.id;
        // The cursor cairo's read callback moves through the resource bytes; it points into the
        // resource and copies nothing up front.
        struct Reader {
            const unsigned char* at;
            size_t left;
        } reader{static_cast<const unsigned char*>(win::LockResource(win::LoadResource(nullptr, found))),
                 win::SizeofResource(nullptr, found)};
        cairo_surface_t* png = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned length) {
                auto* r = static_cast<Reader*>(closure);
                // A request beyond the end of the resource becomes a read error, which cairo
                // reports as the status of the surface, so a cut-off picture fails the check
                // below.
                if (length > r->left) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(data, r->at, length);
                r->at += length;
                r->left -= length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
        // Cairo returns a surface object even when decoding fails, so the status must be checked
        // before the size and pixels mean anything.
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << c.id;
        EXPECT_EQ(cairo_image_surface_get_width(png), c.width) << c.id;
        EXPECT_EQ(cairo_image_surface_get_height(png), c.height) << c.id;
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        // Collects the bits of all pixels. Alpha is the top byte of each 32-bit pixel, so a top
        // byte of zero at the end means the whole picture is transparent.
        std::uint32_t ink = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ink |= *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        EXPECT_NE(ink >> 24, 0u) << c.id;
        if (c.colour) {
            // Cairo keeps colours multiplied by alpha. The expected colours are opaque (alpha
            // 0xFF), so the stored value equals the straight one and can be compared exactly.
            EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(data + c.y * stride + c.x * 4), c.colour) << c.id;
        }
        cairo_surface_destroy(png);
    }
}

TEST_F(InstallerWindowsTest, AMemberAddedTwiceKeepsItsFirstOffset) {
    WindowGroup g;
    // An invented handle is enough, since the group is only asked to keep it as a key.
    const win::HWND h = reinterpret_cast<win::HWND>(0x1234);
    g.Add(h, 0, 45);
    // The second offset must be dropped, not stored: the member stays at 45 and does not jump to
    // 249.
    g.Add(h, 0, 249);
    ASSERT_EQ(g.members.size(), 1u);
    EXPECT_EQ(g.members.at(h), std::make_pair(0, 45));
}

TEST_F(InstallerWindowsTest, AMovedPanelReAnchorsTheGroup) {
    SetWorkArea(1920, 1040);
    MakeFirstStage();
    // Before the path bar exists, a message from "it" changes nothing.
    win::SendMessageW(ready->GetHWND(), UM_PANEL_MOVED, 2, reinterpret_cast<win::LPARAM>(choice->GetHWND()));
    EXPECT_EQ(group.left, 766);
    EXPECT_EQ(group.top, 102);

    // Moving one panel moves the group: the new origin is the panel's position less its offset, so
    // top = 300 - 45 = 255 and left = 100. The ready bar, at offset 0, follows to exactly that
    // point.
    win::SetWindowPos(choice->GetHWND(), nullptr, 100, 300, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    Pump();
    EXPECT_EQ(group.left, 100);
    EXPECT_EQ(group.top, 255);
    EXPECT_EQ(Rect(ready->GetHWND()).left, 100);
    EXPECT_EQ(Rect(ready->GetHWND()).top, 255);

    choice->ShowPathBar();
    Pump();
    windows.push_back(choice->PathBar());
    // The same rule with the path bar's offset: 600 - 249 = 351 for the group and the ready bar,
    // and 351 + 45 = 396 for the choice panel.
    win::SetWindowPos(choice->PathBar()->GetHWND(), nullptr, 200, 600, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    Pump();
    EXPECT_EQ(group.left, 200);
    EXPECT_EQ(group.top, 351);
    EXPECT_EQ(Rect(ready->GetHWND()).top, 351);
    EXPECT_EQ(Rect(choice->GetHWND()).top, 396);
}

TEST_F(InstallerWindowsTest, PanelsAreClientEverywhereWhileTheInvitationBoxDragsBetweenItsControls) {
    SetWorkArea(1920, 1040);
    MakeFirstStage();
    // WM_NCHITTEST carries screen coordinates, so a point given relative to the window is shifted
    // by the window's corner before it is packed.
    auto hit = [](win::HWND h, int x, int y) {
        const win::RECT rc = Rect(h);
        return win::SendMessageW(h, win::WM_NCHITTEST, 0, win::MAKELPARAM(rc.left + x, rc.top + y));
    };
    // Points near the top left, in the middle and near the bottom right. HTCLIENT for each means
    // the system does not treat a press there as a drag by the caption.
    for (win::POINT p : {win::POINT{5, 5}, win::POINT{200, 90}, win::POINT{380, 180}})
        EXPECT_EQ(hit(choice->GetHWND(), p.x, p.y), win::HTCLIENT);
    EXPECT_EQ(hit(ready->GetHWND(), 10, 10), win::HTCLIENT);

    auto* box = KeepWindow(new CInvatationWnd);
    box->Create(L"invitationWnd", 0x100);
    box->ShowWindow(true, false);
    Pump();
    EXPECT_EQ(hit(box->GetHWND(), 5, 3), win::HTCAPTION);       // background
    EXPECT_EQ(hit(box->GetHWND(), 60, 20), win::HTCLIENT);      // the edit
    EXPECT_EQ(hit(box->GetHWND(), 170, 20), win::HTCLIENT);     // the button
    win::SendMessageW(box->GetHWND(), win::WM_CLOSE, 1, 0);
    Pump();
}

TEST_F(InstallerWindowsTest, TheInvitationBoxStoresATypedCodeAndRefusesThePlaceholder) {
    const std::string pxy = home.ConfigHome() + "/Tarnel/pxy.zq";
    auto* box = KeepWindow(new CInvatationWnd);
    box->Create(L"invitationWnd", 0x100);
    box->ShowWindow(true, false);
    Pump();
    dui::CControlUI* edit = box->GetPaintManager()->FindControl(L"codeEdt");
    ASSERT_NE(edit, nullptr);
    // Confirmed untouched: the placeholder is no code, and the box says so over it.
    {
        // The answerer must be in place before Confirm, because a message box is modal and the
        // call comes back only once the box is answered. The scope ends it before the next one is
        // set up.
        kelo_test::MessageBoxAnswerer answer("installer_box_invitation_placeholder");
        EXPECT_FALSE(box->Confirm());
        const auto shown = answer.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, L"请输入邀请码");
        EXPECT_EQ(shown[0].caption, L"提示");
        EXPECT_EQ(shown[0].owner, box->GetHWND());
        // A modal box disables its owner while it is up; the check after the scope makes sure the
        // owner is enabled again.
        EXPECT_FALSE(shown[0].ownerEnabled);
    }
    EXPECT_FALSE(kelo_test::FileExists(pxy));
    EXPECT_TRUE(win::IsWindowEnabled(box->GetHWND()));

    // A click clears the placeholder; a later click keeps what was typed.
    auto clickEdit = [&] {
        win::POINT pt{};
        ASSERT_TRUE(installer_test::ControlPoint(box, L"codeEdt", &pt));
        win::headless::Click(pt.x, pt.y);
        Pump();
    };
    clickEdit();
    EXPECT_EQ(edit->GetText(), L"");
    EXPECT_TRUE(edit->IsEnabled());
    {
        // This time the box is closed by a click on its OK button rather than in the answerer's
        // default way.
        kelo_test::MessageBoxAnswerer answer("installer_box_invitation_empty", kelo_test::MessageBoxAnswerer::Way::Click,
                                             win::IDOK);
        EXPECT_FALSE(box->Confirm());  // empty
        ASSERT_EQ(answer.Shown().size(), 1u);
        EXPECT_EQ(answer.Shown()[0].text, L"请输入邀请码");
    }
    edit->SetText(L"ABCDE");
    clickEdit();
    EXPECT_EQ(edit->GetText(), L"ABCDE");
    installer_test::Capture("invitation_box");

    // A code that cannot be stored (a folder stands where the file goes) is reported.
    kelo_test::MakeDirs(pxy);
    {
        kelo_test::MessageBoxAnswerer answer("installer_box_invitation_not_saved");
        EXPECT_FALSE(box->Confirm());
        ASSERT_EQ(answer.Shown().size(), 1u);
        EXPECT_EQ(answer.Shown()[0].text, L"邀请码保存失败");
        EXPECT_EQ(answer.Shown()[0].caption, L"错误");
    }
    // The folder must go, or the confirmation below would fail in the same way.
    kelo_test::RemoveTree(pxy);

    EXPECT_TRUE(box->Confirm());
    Pump();
    const std::string bytes = kelo_test::ReadFileBytes(pxy);
    // The prefix "The code is:" has 12 characters and ABCDE has 5, so 17 bytes also shows that
    // scrambling keeps the length.
    EXPECT_EQ(bytes.size(), 17u);
    EXPECT_NE(bytes.substr(0, 12), "The code is:");  // scrambled
    std::string text;
    {
        const std::wstring path = win::PathFromUtf8(pxy);
        CTextFile in(path.c_str(), L"rb", true);  // kelo's reader
        ASSERT_TRUE(in.ReadAll(text));
    }
    EXPECT_EQ(text, "The code is:ABCDE");
    EXPECT_FALSE(win::IsWindow(box->GetHWND()));
}

TEST_F(InstallerWindowsTest, TheHelpPageOpensFiveSecondsAfterTheRunOnlyWhenAskedAndNotCancelled) {
    std::vector<win::ShellExecuteCall> calls;
    // The recorder takes the place of the real launch, so no browser starts; returning true
    // reports the launch as successful.
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& c) {
        calls.push_back(c);
        return true;
    });
    struct Case {
        bool openHelp, cancelled, opened;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        // With auto-advance a wait moves this clock instead of the real one, so five seconds pass
        // at once and can be measured exactly. Each case gets a fresh clock.
        win::ScopedManualClock clock;
        clock->SetAutoAdvance(true);
        calls.clear();
        InstallContext run;
        run.openHelp = c.openHelp;
        run.cancelled = c.cancelled;
        const std::uint64_t start = win::ClockNowMs();
        EXPECT_EQ(OpenHelpPageIfAsked(run), c.opened);
        // The delay belongs to the opening alone: a run that opens nothing must return without
        // waiting.
        EXPECT_EQ(win::ClockNowMs() - start, c.opened ? 5000u : 0u);
        ASSERT_EQ(calls.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            // The address is the browser's one argument.
            EXPECT_EQ(win::SplitCommandLine(L"x " + calls[0].parameters),
                      (std::vector<std::wstring>{L"x", L"https://www.tarnel.com/help.html"}));
        }
    }
    // The recorder refers to the local list of calls, so it must be removed before that list goes
    // out of scope.
    win::SetShellExecuteRecorder(nullptr);
}

TEST_F(InstallerWindowsTest, ClosingTheLastWindowOtherwiseThanByItsButtonsEndsTheRunAsCancelled) {
    SetWorkArea(1920, 1040);
    MakeFirstStage();
    // Parameter 0 is how the system itself asks a window to close; the closes by hand elsewhere in
    // these tests pass 1. The first close leaves the choice panel open, so no quit may follow yet.
    win::PostMessageW(ready->GetHWND(), win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(PumpUntilQuit());
    win::PostMessageW(choice->GetHWND(), win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntilQuit());
    EXPECT_TRUE(context.cancelled);
}

TEST_F(InstallerWindowsTest, StartingWithoutTheLicenceOrIntoAMissingFolderStaysInTheFirstStage) {
    SetWorkArea(1920, 1040);
    MakeFirstStage();
    choice->agree = false;
    dui::TNotifyUI enter;
    // The toolkit's notification for the Enter key; handing it to the panel starts the
    // installation without a click.
    enter.sType = L"return";
    {
        kelo_test::MessageBoxAnswerer answer("installer_box_licence");
        choice->Notify(enter);
        const auto shown = answer.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, L"请先同意安装协议");
        EXPECT_EQ(shown[0].caption, L"提示");
        EXPECT_EQ(shown[0].buttons, std::vector<int>{win::IDOK});
        // The licence box has no owner window, unlike the box for a missing folder below.
        EXPECT_EQ(shown[0].owner, nullptr);
    }
    choice->agree = true;
    // A typed folder must exist.
    choice->ShowPathBar();
    Pump();
    // The folder is shown as a Linux user writes it, and read back in the program's form.
    dui::CControlUI* edit = choice->PathBar()->GetPaintManager()->FindControl(L"choiceFileL");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), L"~/.local/opt") << win::PathToUtf8(edit->GetText());
    EXPECT_EQ(choice->PathBar()->FolderText(), DefaultInstallFolder());
    choice->PathBar()->SetFolderText(L"C:\\missing");
    // The edit shows the Linux path below the drive folder, while FolderText turns it back into
    // the drive form that was set.
    EXPECT_EQ(edit->GetText(), win::PathFromUtf8(home.DriveC() + "/missing"));
    EXPECT_EQ(choice->PathBar()->FolderText(), L"C:\\missing");
    {
        kelo_test::MessageBoxAnswerer answer("installer_box_missing_folder", kelo_test::MessageBoxAnswerer::Way::Escape);
        choice->Notify(enter);
        const auto shown = answer.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, L"输入安装地址无效，请重新选择输入");
        EXPECT_EQ(shown[0].caption, L"错误");
        EXPECT_EQ(shown[0].owner, choice->GetHWND());
        EXPECT_FALSE(shown[0].ownerEnabled);
    }
    EXPECT_TRUE(win::IsWindowEnabled(choice->GetHWND()));
    // Neither refusal may start the unpacking or close the panel, so the user can correct the
    // input and try again.
    EXPECT_EQ(context.unpackState, UnpackState::NotStarted);
    EXPECT_TRUE(win::IsWindow(choice->GetHWND()));
}

TEST_F(InstallerWindowsTest, AFailedUnpackingShowsItsLogLineOnTheFinishBarInsteadOfTheOpenButton) {
    SetWorkArea(1920, 1040);
    // No first stage is made here, so the group's origin has to be computed by hand before the
    // finish stage is placed.
    ComputeGroupOrigin(group);
    struct Case {
        std::wstring failure;
        bool whole;
        const char* picture;
    } cases[] = {
        {L"程序文件解压失败, 错误码512, 路径~/.local/opt", true, "finish_failed"},
        {L"程序文件解压失败, 错误码512, 路径/srv/very/long/folder/names/that/go/on/and/on/below/the/chosen/"
         L"install/folder/of/this/machine/Tarnel",
         false, "finish_failed_long"},
    };
    for (const Case& c : cases) {
        // The previous case ended by the close button, which sets the cancelled flag, so the
        // shared context is put back to a failed run that nobody has cancelled yet.
        context.cancelled = false;
        context.quitting = false;
        context.unpackState = UnpackState::Failed;
        context.unpackFailure = c.failure;
        CInstallerStartWnd progress;
        progress.SetContext(&context);
        progress.SetInstallPath(L"C:\\apps");
        progress.ShowFinishStage();
        Pump();
        dui::WindowImplBase* finish = installer_test::FindInstallerWindow(L"Finish");
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->GetPaintManager()->FindControl(L"open"), nullptr);
        auto* failure = static_cast<dui::CLabelUI*>(finish->GetPaintManager()->FindControl(L"failure"));
        ASSERT_NE(failure, nullptr);
        const std::wstring line = L"安装失败: " + c.failure;
        // The whole line is the tooltip; the bar shows it whole or cut with an ellipsis,
        // wrapped within its height either way.
        EXPECT_EQ(failure->GetToolTip(), line);
        const std::wstring shown = failure->GetText();
        if (c.whole) {
            EXPECT_EQ(shown, line);
        } else {
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown.back(), L'…');
            // Without its last character, the ellipsis, the shown text must be the beginning of
            // the full line: a reverse search limited to position 0 finds it there or nowhere.
            EXPECT_EQ(line.rfind(shown.substr(0, shown.size() - 1), 0), 0u);
            EXPECT_GT(shown.size(), 60u);  // two lines' worth, not one clipped line
        }
        const win::RECT rc = failure->GetPos();
        // Measures the shown text at the label's own width, so the height includes the wrapped
        // lines and can be held against the label's height.
        const dui::SIZE used = dui::CRenderEngine::GetTextSize(finish->GetPaintManager(), shown, failure->GetFont(),
                                                               failure->GetTextStyle(), rc.right - rc.left);
        EXPECT_LE(used.cy, rc.bottom - rc.top);
        EXPECT_TRUE(failure->GetTextStyle() & dui::kTextWordBreak);
        installer_test::Capture(c.picture);
        // Its button ends the run as cancelled, so nothing is started.
        ASSERT_TRUE(installer_test::ClickControl(L"Finish", L"closebtn"));
        EXPECT_TRUE(PumpUntilQuit()) << c.picture;
        EXPECT_TRUE(context.cancelled) << c.picture;
        // Removes this finish window, so that the next case finds its own under the same name.
        win::SendMessageW(finish->GetHWND(), win::WM_CLOSE, 1, 0);
        Pump();
    }
}

}  // namespace
