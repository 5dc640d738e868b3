/*
 * Watches from a second thread for a visible message box and answers it with a key or a click. Run
 * takes one box at a time: it finds the window, tries again until the button has a place and the
 * window has pixels, adds a record to shown_, sends the input and waits for the window to go. The
 * test's thread reads the records through Shown and WaitForAnswered, with mutex_ guarding the
 * list.
 */
#include "tests/support/message_box_answerer.h"

#include <chrono>

#include "platform/toolkit/message_box_wnd.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"

namespace kelo_test {

namespace {

dui::CMessageBoxWnd* ShownBoxWindow(win::HWND* hwnd) {
    *hwnd = win::FindWindowW(dui::CMessageBoxWnd::kClassName, nullptr);
    if (!*hwnd || !win::IsWindowVisible(*hwnd)) return nullptr;
    auto* wnd = reinterpret_cast<dui::CWindowWnd*>(win::GetWindowLongPtrW(*hwnd, win::GWLP_USERDATA));
    // Null user data and a window object of another class both come out as null, so Run simply
    // looks again.
    return dynamic_cast<dui::CMessageBoxWnd*>(wnd);
}

// The screen point of a laid-out button, false until the box has its layout.
// The box lays itself out on its own thread, under the toolkit's lock; the
// window lock that ClientToScreen takes is not held with it.
bool ButtonPoint(dui::CMessageBoxWnd* box, int id, win::POINT* pt) {
    win::RECT rc{};
    {
        dui::CUiLock lock;
        dui::CControlUI* c = box->GetPaintManager()->FindControl(dui::CMessageBoxWnd::ButtonName(id));
        if (!c) return false;
        rc = c->GetPos();
    }
    if (rc.right <= rc.left || rc.bottom <= rc.top) return false;
    // The centre is in client coordinates until ClientToScreen converts it: edges at 100 and 180
    // give x 140.
    win::POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    win::ClientToScreen(box->GetHWND(), &p);
    *pt = p;
    return true;
}

}  // namespace

// The thread starts in the initializer list. thread_ is declared last, so the mutex, the list and
// stop_ exist before Run uses them.
MessageBoxAnswerer::MessageBoxAnswerer(std::string picturePrefix, Way way, int button)
    : prefix_(std::move(picturePrefix)), way_(way), button_(button), thread_([this] { Run(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
}

std::vector<ShownBox> MessageBoxAnswerer::Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

bool MessageBoxAnswerer::WaitForAnswered(size_t n) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Shown().size() < n) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void MessageBoxAnswerer::Run() {
    win::HWND last = nullptr;
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        win::HWND hwnd = nullptr;
        dui::CMessageBoxWnd* box = ShownBoxWindow(&hwnd);
        if (!box || hwnd == last) continue;
        win::POINT pt{};
        // Enter and Escape aim at no button, so the first one only tells whether the layout is
        // done. A box not ready yet leaves last as it was and is tried again.
        const int target = way_ == Way::Click ? button_ : box->Buttons().front();
        // Shown, laid out and painted: what a person would see.
        if (!ButtonPoint(box, target, &pt) || !(win::headless::WindowPixel(hwnd, 1, 1) >> 24)) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ShownBox seen;
        seen.owner = win::GetWindow(hwnd, win::GW_OWNER);
        seen.caption = box->Caption();
        seen.text = box->Text();
        seen.buttons = box->Buttons();
        seen.ownerEnabled = !seen.owner || win::IsWindowEnabled(seen.owner);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen.picture = std::string(KELO_TEST_BIN_DIR) + "/" + prefix_ + "_" + std::to_string(shown_.size() + 1) + ".png";
        }
        win::headless::CaptureToPng(seen.picture);
        last = hwnd;
        {
            // Recorded before the input goes out, so a caller whose box was closed by it already
            // finds the entry.
            std::lock_guard<std::mutex> lock(mutex_);
            shown_.push_back(seen);
        }
        switch (way_) {
        case Way::Enter: win::headless::PressKey(win::VK_RETURN); break;
        case Way::Escape: win::headless::PressKey(win::VK_ESCAPE); break;
        case Way::Click:
            win::headless::MouseMove(pt.x, pt.y);
            win::headless::Click(pt.x, pt.y);
            break;
        }
        // Answered once it is gone.
        while (!stop_ && win::IsWindow(hwnd)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace kelo_test
