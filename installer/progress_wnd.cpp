/*
 * Runs the install stage and hands over to the finish stage. A toolkit timer starts a worker
 * thread that counts to 100 and posts each step to the window, where the controls are updated.
 * Later ticks wait until the count is done and unpacking is no longer running, then close the
 * progress window and show the finish bar, reusing the animation panel. The bar offers an open
 * button or shows the failure, and a windowless holder does the launching.
 */
#include "installer/progress_wnd.h"

#include "core/autostart.h"
#include "core/log.h"
#include "core/program_names.h"
#include "installer/progress.h"
#include "installer/shortcuts.h"
#include "installer/window_group.h"
#include "installer/window_keeper.h"
#include "platform/toolkit/activex.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/progress.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/clock.h"
#include "platform/win32/messages.h"
#include "platform/win32/shell.h"

// ---- progress bar ----

CInstallerStartWnd::~CInstallerStartWnd() {
    // A joinable std::thread ends the process when destroyed, and RunProgress uses this object, so
    // destruction waits for the count to finish.
    if (progressThread_.joinable()) progressThread_.join();
}

void CInstallerStartWnd::InitWindow() {
    SetShadowImageForRoot(&m_PaintManager, L"barCtn", this);
    done_ = false;
    auto* bar = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"barCtn"));
    if (!bar) return;
    bar->RemoveAll();
    auto* progress = new dui::CProgressUI;
    bar->Add(progress);
    progress->ApplyAttributeList(L"name=\"progress\" height=\"38\" foreimage=\"res='157' restype='PNG' corner='6,6,6,6'\"");
    auto* label = new dui::CLabelUI;
    bar->Add(label);
    label->ApplyAttributeList(
        L"text=\"0%\" float=\"true\" pos=\"338,8,380,28\" name=\"value\"  font=\"1\" textcolor=\"#FF606060\"");
    // The timer belongs to the progress control: its ticks come back through Notify, and KillTimer
    // names the same control. The first tick, not this function, starts the count.
    m_PaintManager.SetTimer(progress, TIMER_INSTALL_PROGRESS, 500);
}

void CInstallerStartWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"timer" && msg.wParam == TIMER_INSTALL_PROGRESS)
        OnProgressTimer(static_cast<dui::CProgressUI*>(m_PaintManager.FindControl(L"progress")));
    CXMLWnd::Notify(msg);
}

dui::LRESULT CInstallerStartWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // The progress thread's steps are shown here, on the thread that paints.
    if (msg == UM_PROGRESS_STEP) {
        const int step = static_cast<int>(lParam);
        if (wParam == 0) {
            if (auto* progress = static_cast<dui::CProgressUI*>(m_PaintManager.FindControl(L"progress"))) {
                progress->SetValue(step);
                progress->Invalidate();
            }
        } else if (auto* label = m_PaintManager.FindControl(L"value")) {
            label->SetText(std::to_wstring(step) + L"%");
        }
        return 0;
    }
    return CXMLWnd::HandleMessage(msg, wParam, lParam);
}

// Posting instead of touching controls keeps the updates on the window's thread, and since
// PostMessageW does not wait, that thread can join this one without deadlock. With marks 20 and 70
// the pauses are 20 x 50, 2 x 1500, 49 x 30 and 30 x 100 ms, 8470 ms in all.
void CInstallerStartWnd::RunProgress() {
    const int a = ProgressMark(NextProgressRandom());
    const int b = ProgressMark(NextProgressRandom());
    const win::HWND hwnd = GetHWND();
    for (int i = 0; i <= 100; ++i) {
        win::PostMessageW(hwnd, UM_PROGRESS_STEP, 0, i);
        win::Sleep(ProgressPause(i, a, b));
        // The label follows after the pause, so during a long stop the bar already shows the step
        // while the percentage is still the previous one.
        win::PostMessageW(hwnd, UM_PROGRESS_STEP, 1, i);
    }
    done_ = true;
}

void CInstallerStartWnd::OnProgressTimer(dui::CProgressUI* progress) {
    // A finished thread stays joinable until joined, so later ticks do not start a second one;
    // done_ covers the time after the join.
    if (!progressThread_.joinable() && !done_) progressThread_ = std::thread([this] { RunProgress(); });
    if (!done_ || finished_) return;
    // The finish stage waits for the unpacking, so that it shows how that ended.
    InstallContext* context = Context();
    // The timer keeps running, so the next tick asks again.
    if (context && context->unpackState == UnpackState::Running) return;
    finished_ = true;
    if (progress) m_PaintManager.KillTimer(progress);
    if (progressThread_.joinable()) progressThread_.join();
    if (context) context->JoinUnpack();
    if (WindowGroup* group = Group()) {
        // The old members go before the close, and linked stays false until ShowFinishStage has
        // arranged the new pair.
        group->members.clear();
        group->linked = false;
    }
    PostClose();
    // No shortcuts after a failed unpacking; without a context there is no result to check and
    // they are created.
    if (!context || context->unpackState == UnpackState::Succeeded) CreateShortcuts();
    ShowFinishStage();
}

void CInstallerStartWnd::CreateShortcuts() { CreateInstallShortcuts(installFolder_); }

void CInstallerStartWnd::ShowFinishStage() {
    InstallContext* context = Context();
    auto* holder = KeepWindow(new CInstallerFinishedWnd);
    holder->SetInstallPath(installFolder_);
    holder->SetContext(context);
    auto* bar = KeepWindow(new CInstallerFinishBar);
    bar->SetContext(context);
    bar->SetHolder(holder);
    bar->SetPartner(holder);
    // InitWindow picks its layout from failure_, so the text must be set before Create. The lock
    // covers the copy of the shared string.
    if (context && context->unpackState == UnpackState::Failed) {
        std::lock_guard<std::mutex> guard(context->lock);
        bar->SetFailure(context->unpackFailure);
    }
    bar->Create(L"openBar", 0x180);
    WindowGroup* group = Group();
    if (group) group->Add(bar->GetHWND(), 0, 0);
    auto* flash = static_cast<CInstallerFlashWnd*>(Partner());
    // The holder was partner only for the creation; from here it is the flash panel, while open
    // clicks still reach the holder through holder_.
    bar->SetPartner(flash);
    if (group && flash) group->Add(flash->GetHWND(), 0, 45);
    holder->SetFlashPanel(flash);
    bar->ShowWindow(true, false);
    if (group) {
        ArrangeGroup(*group);
        group->linked = true;
    }
}

// ---- animation panel ----

void CInstallerFlashWnd::InitWindow() {
    SetShadowImageForRoot(&m_PaintManager, L"all", this);
    auto* all = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"all"));
    if (!all) return;
    all->RemoveAll();
    all->SetInset(win::RECT{4, 4, 4, 0});
    // No movie player exists here: the toolkit logs that it cannot create the
    // control and the panel stays blank.
    auto* flash = new dui::CActiveXUI;
    flash->ApplyAttributeList(L"clsid=\"{D27CDB6E-AE6D-11CF-96B8-444553540000}\" name=\"flash\"");
    flash->SetMouseEnabled(false);
    all->Add(flash);
}

void CInstallerFlashWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"showactivex") {
        LogDebug(L"showactivex");
        if (!msg.pSender || msg.pSender->GetName() != L"flash") return;
        LogDebug(L"sender name == flash");
        void* control = nullptr;
        auto* activex = static_cast<dui::CActiveXUI*>(msg.pSender);
        if (!activex->GetControl(L"IUnknown", &control) || !control) LogDebug(L"pFlash is null");
    }
    CXMLWnd::Notify(msg);
}

// ---- finish bar and holder ----

namespace {

constexpr int kFinishBarWidth = 388;
constexpr int kFinishBarHeight = 38;
constexpr int kFailureFontSize = 12;
constexpr int kFailurePadding = 12;
constexpr int kCloseButtonWidth = 60;

// The failure line as the bar shows it: wrapped within the bar, and cut with an
// ellipsis only where even the wrapped lines do not hold it (the tooltip has it whole).
std::wstring FittedFailure(dui::CPaintManagerUI* manager, int font, const std::wstring& line, int width, int height) {
    auto fits = [&](const std::wstring& text) {
        return dui::CRenderEngine::GetTextSize(manager, text, font, dui::kTextWordBreak, width).cy <= height;
    };
    if (fits(line)) return line;
    size_t lo = 0, hi = line.size();
    // lo is the longest prefix length found to fit (0 at the start), hi the longest still
    // possible. Rounding mid up makes each pass shrink the range: with lo 3 and hi 4, mid is 4,
    // where rounding down would give 3 and could loop forever. If no prefix fits, lo stays 0 and
    // the ellipsis alone is returned.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(line.substr(0, mid) + L"…")) lo = mid;
        else hi = mid - 1;
    }
    return line.substr(0, lo) + L"…";
}

}  // namespace

void CInstallerFinishBar::InitWindow() {
    SetShadowImageForRoot(&m_PaintManager, L"barCtn", this);
    auto* bar = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"barCtn"));
    if (!bar) return;
    bar->RemoveAll();
    if (failure_.empty()) {
        auto* open = new dui::CButtonUI;
        bar->Add(open);
        open->ApplyAttributeList(
            L"name=\"open\" height=\"38\" font=\"0\" text=\"打开柯洛\" textcolor=\"#FF0E83ff\" align=\"center\"");
        open->SetHotImage(L"res='161' restype='PNG' corner='12,12,12,12' source='11,11,401,51'");
        return;
    }
    const std::wstring line = L"安装失败: " + failure_;
    const dui::FontSpec barFont = m_PaintManager.GetFontSpec(0);
    const int font = m_PaintManager.AddFont(barFont.name, kFailureFontSize, false, false, false);
    // 388 - 60 - 12 leaves 316 for the text beside the close button.
    const int width = kFinishBarWidth - kCloseButtonWidth - kFailurePadding;
    auto* text = new dui::CLabelUI;
    bar->Add(text);
    text->ApplyAttributeList(L"name=\"failure\" textcolor=\"#FFD03030\" padding=\"12,0,0,0\" multiline=\"true\" valign=\"center\"");
    text->SetFont(font);
    text->SetText(FittedFailure(&m_PaintManager, font, line, width, kFinishBarHeight - 2));
    text->SetToolTip(line);
    auto* close = new dui::CButtonUI;
    bar->Add(close);
    close->ApplyAttributeList(L"name=\"closebtn\" width=\"60\" text=\"关闭\" font=\"0\" textcolor=\"#FF0E83ff\"");
}

void CInstallerFinishBar::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"open") {
        PostClose();
        if (holder_) holder_->Notify(msg);
    }
    CXMLWnd::Notify(msg);
}

// Reached through the finish bar's Notify. Without a flash panel autostart is skipped, but the
// program is still launched; QuitRun comes last, after everything that needs the folder and the
// panel.
void CInstallerFinishedWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"open") {
        if (flash_) flash_->PostClose();
        if (flash_ && flash_->autostart) SetAutoStart();
        const std::wstring kelo = ProgramPath(installFolder_, kKeloProgramName);
        win::ShellExecuteW(nullptr, L"open", kelo.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
        QuitRun(Context(), false);
    }
}

// SetInstallPath must have run first: the registered path comes from installFolder_, built as for
// the launch above.
void CInstallerFinishedWnd::SetAutoStart() {
    const std::wstring kelo = ProgramPath(installFolder_, kKeloProgramName);
    SetAutoStartPath(kelo);
    RemoveEarlierAutoStartValues();
}
