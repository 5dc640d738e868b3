/*
 * Creates a real window whose procedure copies each message from WM_USER upwards into a list that
 * tests read back later. The window procedure is static, so a map from window handle to object,
 * guarded by a lock, leads it to the right box. Handed-over texts and rows are looked up while
 * their message is being handled, and the copies stay until Clear.
 */
#include "recording_box.h"

#include <map>
#include <mutex>

#include "core/app.h"
#include "core/window_messages.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "query/handover.h"

namespace {

const wchar_t* const kClassName = L"QueryTestBox";

std::mutex& BoxesLock() {
    static std::mutex lock;
    return lock;
}

std::map<win::HWND, RecordingBox*>& Boxes() {
    static std::map<win::HWND, RecordingBox*> boxes;
    return boxes;
}

// The box whose window is being created. Messages that arrive inside CreateWindowExW come before
// the handle is in the map, so Proc falls back to this; it is null at other times. There is one
// slot, so boxes must be constructed one at a time.
RecordingBox* creating = nullptr;

}  // namespace

RecordingBox::RecordingBox(CApp* app) : app_(app) {
    // The static initialiser runs once per process, however many boxes are made; registering the
    // same class name again would fail.
    static const bool registered = [] {
        win::WNDCLASSW wc{};
        wc.lpfnWndProc = &RecordingBox::Proc;
        wc.lpszClassName = kClassName;
        return win::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    creating = this;
    hwnd_ = win::CreateWindowExW(0, kClassName, L"box", 0, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
    creating = nullptr;
    std::lock_guard<std::mutex> guard(BoxesLock());
    Boxes()[hwnd_] = this;
}

RecordingBox::~RecordingBox() {
    {
        std::lock_guard<std::mutex> guard(BoxesLock());
        // Unregistered before the window is destroyed, so messages sent during destruction no
        // longer reach this object.
        Boxes().erase(hwnd_);
    }
    if (hwnd_) win::DestroyWindow(hwnd_);
}

win::LRESULT RecordingBox::Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    RecordingBox* box = nullptr;
    {
        std::lock_guard<std::mutex> guard(BoxesLock());
        auto it = Boxes().find(hwnd);
        if (it != Boxes().end()) box = it->second;
    }
    // The map lock is already released here, so Record runs without holding it.
    if (!box) box = creating;
    if (box && message >= win::WM_USER) box->Record(message, wParam, lParam);
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

void RecordingBox::Record(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    RecordedMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // The key of the handed-over text is in lParam for icons but in wParam for the messages of the
    // next branch.
    if (message == UM_SET_MODE_ICON && (wParam == 1 || wParam == 2) && lParam > 0) {
        if (auto text = FindHandedText(app_, lParam)) m.text = *text;
    } else if (message == UM_FILE_NOT_FOUND || message == UM_LAUNCHER_UNTRUSTED || message == UM_NO_BROWSER) {
        if (auto text = FindHandedText(app_, static_cast<win::LPARAM>(wParam))) m.text = *text;
    } else if (message == UM_DOWNLOAD_URL_MISSING && lParam) {
        m.text = reinterpret_cast<const wchar_t*>(lParam);
    } else if (message == UM_RESULT_TEXT || message == UM_SEARCH_RESULTS) {
        if (auto rows = FindHandedRows(app_, static_cast<win::LPARAM>(wParam))) {
            // Tells an empty list that was handed over from no list at all; rows is empty in both
            // cases.
            m.hadRows = true;
            for (const ResultEntry& row : *rows) m.rows.push_back(row.text);
            // Copied before the icons are destroyed below, so a non-zero icon in entries shows
            // that there was one but is no longer a usable handle.
            m.entries = *rows;
            // The box owns the icons of the rows it is given.
            for (const ResultEntry& row : *rows) {
                if (row.icon) win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(row.icon)));
            }
        }
    }
    messages_.push_back(m);
}

std::vector<RecordedMessage> RecordingBox::Messages() const {
    return messages_;
}

std::vector<RecordedMessage> RecordingBox::Messages(win::UINT message) const {
    std::vector<RecordedMessage> out;
    for (const RecordedMessage& m : messages_) {
        if (m.message == message) out.push_back(m);
    }
    return out;
}

void RecordingBox::Clear() {
    messages_.clear();
}
