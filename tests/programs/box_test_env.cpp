/*
 * Builds a running search box on the headless desktop, drives it with synthetic input and reads
 * back what it shows. The constructor writes the settings, links the query road, then makes the
 * app and the box; the destructor takes them down in the reverse direction. Input helpers put keys
 * or clicks into the desktop and then pump the message queue on the calling thread, so their
 * queued effects are handled when they return. Links, window classes and the resource path are
 * shared by the whole process, so they are either set up once or put back at the end.
 */
#include "tests/programs/box_test_env.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/app_links.h"
#include "core/factory.h"
#include "core/settings.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "query/handover.h"
#include "query/query_parts.h"
#include "tests/support/temp_dir.h"
#include "ui/box_openers.h"

namespace {

// The query road of the program, with the requests still going to the recorder.
void LinkQueryRoad() {
    // Tests make many environments in one process; the static initialiser keeps the query classes
    // from being registered again for each.
    static bool registered = [] {
        RegisterQueryClasses();
        return true;
    }();
    (void)registered;
    AppLinks& links = GetAppLinks();
    // Both senders are copied before InstallQueryLinks fills in the links and are put back
    // afterwards, so requests end at the recorder while the other links are the program's own.
    auto sendComm = links.sendComm;
    auto sendCommTo = links.sendCommTo;
    InstallQueryLinks(links);
    links.sendComm = sendComm;
    links.sendCommTo = sendCommTo;
}

}  // namespace

std::vector<win::HWND> WindowsOfClass(const wchar_t* className) {
    // The callback is a lambda without captures, as a plain function pointer is needed, so the
    // name and the result list travel through its LPARAM. The struct lives on this stack frame,
    // which is enough because EnumWindows returns after the last callback.
    struct Search {
        std::wstring name;
        std::vector<win::HWND> found;
    } search{className, {}};
    win::EnumWindows(
        [](win::HWND h, win::LPARAM param) -> win::BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            // Holds 63 characters and the terminator; a longer class name arrives cut and does not
            // match.
            wchar_t name[64] = {};
            win::GetClassNameW(h, name, 64);
            if (s->name == name) s->found.push_back(h);
            // TRUE keeps the enumeration going, so that all windows of the class are found and not
            // just the topmost.
            return TRUE;
        },
        reinterpret_cast<win::LPARAM>(&search));
    return search.found;
}

win::HWND MakeOtherWindow(int x, int y) {
    // A class name can be registered once per process, so later calls reuse the first
    // registration. The window itself belongs to the caller, who destroys it.
    static const bool registered = [] {
        win::WNDCLASSW wc{};
        wc.lpfnWndProc = &win::DefWindowProcW;
        wc.lpszClassName = L"OtherProgram";
        return win::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return win::CreateWindowExW(0, L"OtherProgram", L"other", win::WS_POPUP | win::WS_VISIBLE, x, y, 200, 200,
                                nullptr, nullptr, nullptr, nullptr);
}

BoxTestEnv::BoxTestEnv(const std::map<std::wstring, std::wstring>& settings) {
    clock_->SetAutoAdvance(true);
    // The shipped settings: every channel with its picture, the box's size keys.
    kelo_test::WriteFileBytes(env_.ProgramFolder() + "/default.zq",
                              kelo_test::ReadFileBytes(KELO_BINARY_DIR "/bin/default.zq"));
    // The given settings are laid over the shipped entries and the whole set is written back, so
    // keys not named keep their shipped values. This must come before CApp is made, which works
    // from these files.
    if (!settings.empty()) {
        auto entries = kelo_test::AppEnvironment::ReadZq(env_.ProgramFolder() + "/default.zq");
        for (const auto& [key, value] : settings) entries[key] = value;
        env_.WriteProgramDefaults(entries);
    }
    LinkQueryRoad();
    dui::CPaintManagerUI::SetResourcePath(win::ToWindowsPath(KELO_BINARY_DIR "/bin/"));
    app_ = std::make_unique<CApp>();
    app_->SetWebChannel(L"WS_S_3");
    // The box is held by a raw pointer and deleted in the destructor; the app's mainWindow refers
    // to the same object without owning it here.
    box_ = new CBoxWnd(app_.get());
    app_->mainWindow = box_;
    box_->Create(nullptr);
    box_->PlaceBox();
    box_->ShowWindow(true, false);
    box_->SetBorderSkin(app_->GetSettings().GetInt(L"BOX_BORDER_COLOR"));
    box_->ApplyBorder(app_->GetSettings().GetInt(L"BOX_BORDERWIDTH"));
    app_->RegisterSummonHotKey(app_->GetSettings().GetInt(L"SHORT_KEY"));
    Pump();
}

// The order matters: open questions go first, then the workers stop while box and app still exist,
// then the box is deleted, and the app it was built with goes last. Pumping in between handles the
// messages each step leaves behind.
BoxTestEnv::~BoxTestEnv() {
    Pump();
    // Questions the test left open end with it (each deletes itself at its end).
    for (win::HWND h : WindowsOfClass(L"ConfirmDlg")) win::DestroyWindow(h);
    Pump();
    app_->StopWorkers();
    // Cleared before the delete so that the app does not keep a pointer to a box that is gone.
    app_->mainWindow = nullptr;
    delete box_;
    Pump();
    // Taken by reference, so that the app's own slot becomes null and not a copy of it.
    for (GuidePromptSlot*& slot : app_->guidePrompts) {
        delete slot;
        slot = nullptr;
    }
    app_.reset();
    ResetBoxOpeners();
    dui::CPaintManagerUI::SetResourcePath(L"");
}

// Takes messages until the queue is empty, without waiting for new ones. A WM_QUIT ends it at once
// and leaves whatever is queued behind it. The guard stops after 100000 messages, so handlers that
// keep posting cannot hang a test; that end returns false too.
bool BoxTestEnv::Pump() {
    win::MSG msg{};
    for (int guard = 0; guard < 100000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        if (msg.message == win::WM_QUIT) return true;
        // The toolkit sees each message first; one it reports as handled must not be dispatched a
        // second time.
        if (!dui::CPaintManagerUI::TranslateMessage(&msg)) {
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
    }
    return false;
}

// Tests pred before the time and before pumping, so a condition that already holds returns true at
// once. The limit runs on the real steady clock, since the manual clock says nothing about how
// long other threads have worked. The short sleep gives those threads time between rounds.
bool BoxTestEnv::PumpUntil(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void BoxTestEnv::Summon() {
    win::headless::PressKey(win::VK_MENU);
    Pump();
    // The clock is moved by hand between the two presses, so the gap the box sees is set by the
    // test and not by the speed of the machine.
    clock_->Advance(100);
    win::headless::PressKey(win::VK_MENU);
    Pump();
}

void BoxTestEnv::Type(const std::wstring& text) {
    win::headless::TypeText(text);
    Pump();
}

void BoxTestEnv::Press(unsigned vk) {
    win::headless::PressKey(vk);
    Pump();
}

void BoxTestEnv::SteadyCaret() { Press(win::VK_END); }

void BoxTestEnv::PressWith(const std::vector<unsigned>& modifiers, unsigned vk) {
    win::headless::PressKeys(std::vector<win::UINT>(modifiers.begin(), modifiers.end()), vk);
    Pump();
}

void BoxTestEnv::ClickAt(int x, int y, bool right) {
    win::headless::Click(x, y, right);
    Pump();
}

// A control's position is relative to the client area, while clicks take desktop coordinates,
// hence the conversion at the end.
win::POINT BoxTestEnv::CentreOf(const dui::CControlUI* control) const {
    const win::RECT& r = control->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(box_->GetHWND(), &p);
    return p;
}

win::RECT BoxTestEnv::Rect() const {
    win::RECT r{};
    win::GetWindowRect(box_->GetHWND(), &r);
    return r;
}

std::wstring BoxTestEnv::Text() const { return box_->GetEdit() ? box_->GetEdit()->GetText() : std::wstring(); }

// The list is allocated here and given up to the id table; the message carries just the id as
// WPARAM and the stamp as LPARAM. After the hand-over the pointer must not be used here. Whether
// the rows appear is decided by the box from the stamp and its state.
void BoxTestEnv::SendRows(const std::vector<std::wstring>& texts, int stamp, win::UINT message) {
    auto* rows = new ResultList;
    for (const std::wstring& text : texts) rows->emplace_back(text, L"", L"", 0);
    const win::WPARAM id = HandOverRows(app_.get(), rows);
    CApp::SendToWindows(MSG_TARGET_MAIN, app_.get(), message, id, stamp);
    Pump();
}

// A missing or hidden list gives an empty result. The texts are the labels' own, so markup in them
// is kept. An element without a label counts as "?", which keeps the number and order of rows
// right.
std::vector<std::wstring> BoxTestEnv::ShownRows() const {
    std::vector<std::wstring> out;
    dui::CListUI* list = box_->GetList();
    if (list == nullptr || !list->IsVisible()) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* element = static_cast<dui::CContainerUI*>(list->GetItemAt(i)->GetInterface(L"Container"));
        dui::CControlUI* label =
            element ? box_->GetPaintManager()->FindSubControlByName(element, L"itemLbl") : nullptr;
        out.push_back(label ? label->GetText() : L"?");
    }
    return out;
}

std::string CaptureAround(const std::string& name, win::RECT r, int margin) {
    const std::string path = std::string(KELO_TEST_BIN_DIR) + "/" + name;
    // The whole desktop is first written to the same path that the cut picture later replaces. If
    // it cannot be read back, the path is returned without cutting.
    win::headless::CaptureToPng(path);
    cairo_surface_t* whole = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(whole) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(whole);
        return path;
    }
    const int width = cairo_image_surface_get_width(whole), height = cairo_image_surface_get_height(whole);
    // The grown rectangle is clamped to the picture. For example 720, 92, 1200, 130 with a margin
    // of 40 becomes 680, 52, 1240, 170, a picture of 560 by 118; at a screen edge the margin is
    // simply shorter.
    const int left = std::max(0, static_cast<int>(r.left) - margin), top = std::max(0, static_cast<int>(r.top) - margin);
    const int right = std::min(width, static_cast<int>(r.right) + margin);
    const int bottom = std::min(height, static_cast<int>(r.bottom) + margin);
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
    cairo_t* cr = cairo_create(part);
    // The negative offset moves the desktop point (left, top) to the origin of the smaller
    // surface.
    cairo_set_source_surface(cr, whole, -left, -top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(part, path.c_str());
    cairo_surface_destroy(part);
    cairo_surface_destroy(whole);
    return path;
}

std::string BoxTestEnv::Capture(const std::string& name, win::HWND around) const {
    // The part of the desktop around the box's windows, so that the picture shows them at full size.
    win::RECT r = Rect();
    if (around != nullptr) win::GetWindowRect(around, &r);
    if (win::HWND confirm = win::FindWindowW(L"ConfirmDlg", nullptr)) {
        win::RECT c{};
        win::GetWindowRect(confirm, &c);
        // The union of both rectangles, so that a question lying apart from the box is still
        // wholly in the picture.
        r = {std::min(r.left, c.left), std::min(r.top, c.top), std::max(r.right, c.right), std::max(r.bottom, c.bottom)};
    }
    return CaptureAround(name, r, 40);
}
