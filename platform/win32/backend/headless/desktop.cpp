/*
 * Plays the part of a display in memory. One Desktop object holds the monitors, the clipboard and
 * the hot-key grabs under its own mutex. It does not mirror windows: a capture copies them from
 * the window model under that model's lock (Snapshot) and then draws the copies with cairo,
 * without the lock (Compose). Keyboard and mouse functions inject their input into the same window
 * model, and a change of monitors is stored first and then broadcast to the windows.
 */
#include "platform/win32/backend/headless/desktop.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/win32/input.h"
#include "platform/win32/ipc.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_model.h"

namespace win {
namespace headless {

namespace {

std::vector<backend::MonitorDesc> DefaultMonitors() {
    return {backend::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
}

class Desktop : public backend::Backend {
public:
    std::vector<backend::MonitorDesc> Monitors() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return monitors_;
    }
    // An empty list means the default, so Monitors() is never empty; VirtualScreen and
    // AnnounceDisplayChange rely on that when they call front().
    void SetMonitors(const std::vector<backend::MonitorDesc>& m) {
        std::lock_guard<std::mutex> lock(mutex_);
        monitors_ = m.empty() ? DefaultMonitors() : m;
    }
    void WindowChanged(HWND) override {}
    void WindowDestroyed(HWND) override {}

    // A grab is a lock file of the session's folder, so two processes of this
    // session cannot hold the same combination; the kernel drops it with the process.
    bool GrabHotKey(UINT modifiers, UINT vk) override {
        std::string folder = SessionFolder();
        // Without a session folder there is nothing to share, so the grab is granted and not
        // recorded. A lock file that cannot be opened is treated the same way; only a lock already
        // held refuses.
        if (folder.empty()) return true;
        std::string path = folder + "/hotkey-" + std::to_string(modifiers) + "-" + std::to_string(vk) + ".lock";
        // Modifiers 2 and key 65 give hotkey-2-65.lock. O_CLOEXEC keeps a started program from
        // inheriting the descriptor, which would hold the lock after this process ends.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return true;
        // LOCK_NB answers at once instead of waiting. An flock belongs to the opened file, so a
        // second grab of the same combination within this process is refused too.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        grabs_[Key(modifiers, vk)] = fd;
        return true;
    }
    void UngrabHotKey(UINT modifiers, UINT vk) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = grabs_.find(Key(modifiers, vk));
        if (it == grabs_.end()) return;
        // Closing the descriptor releases the lock; the file itself stays in the folder. A
        // combination that was not recorded has already returned above.
        close(it->second);
        grabs_.erase(it);
    }
    void SetClipboardText(const std::wstring& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        clipboard_ = text;
        // Tells an empty text that was set from a clipboard nobody has filled.
        hasClipboard_ = true;
    }
    bool GetClipboardText(std::wstring* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!hasClipboard_) return false;
        // A null pointer only asks whether there is a text.
        if (text) *text = clipboard_;
        return true;
    }

private:
    // The modifiers take the upper 16 bits and the key the lower: Key(2, 65) is 131072 + 65 =
    // 131137.
    static unsigned Key(UINT m, UINT vk) { return (m << 16) | vk; }
    std::mutex mutex_;
    std::vector<backend::MonitorDesc> monitors_ = DefaultMonitors();
    std::map<unsigned, int> grabs_;
    std::wstring clipboard_;
    bool hasClipboard_ = false;
};

Desktop& TheDesktop() {
    // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
    static Desktop* d = new Desktop;
    return *d;
}

// A copy of what one window shows, so that drawing needs neither the window nor the lock.
struct Picture {
    RECT rect;  // screen
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    double alpha = 1.0;
    bool opaque = true;
    std::vector<RECT> region;  // window coordinates; empty: the whole window shows
    bool topLevel = false;     // the pictures after it up to the next top-level one are its children
};

// Visible windows from the bottom of the z-order up, children after their parents.
std::vector<Picture> Snapshot() {
    std::vector<Picture> out;
    std::lock_guard<std::mutex> lock(detail::WindowsLock());
    std::vector<HWND> order = detail::TopLevelOrderLocked();
    std::vector<HWND> stack(order.begin(), order.end());  // last = bottom
    // A std::function because the lambda calls itself for the children. A window that returns
    // early takes its children with it, so nothing inside a hidden or minimized parent shows.
    std::function<void(HWND, bool)> add = [&](HWND h, bool topLevel) {
        detail::Window* w = detail::FindWindowLocked(h);
        if (!w || !w->visible || w->iconic || w->destroying) return;
        if ((w->exStyle & WS_EX_LAYERED) && !w->layeredShown) return;
        Picture p;
        p.rect = detail::ScreenRectLocked(*w);
        p.width = w->surfaceWidth;
        p.height = w->surfaceHeight;
        p.pixels = w->surface;
        // A constantAlpha of 51 gives 0.2; a window that is not layered ignores the value.
        p.alpha = (w->exStyle & WS_EX_LAYERED) ? w->constantAlpha / 255.0 : 1.0;
        p.opaque = !((w->exStyle & WS_EX_LAYERED) && w->layeredPerPixel);
        p.region = w->region;
        p.topLevel = topLevel;
        // The parent goes in before its children: Compose draws in this order and counts what
        // follows a top-level picture as part of its group.
        out.push_back(std::move(p));
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) add(*it, false);
    };
    for (auto it = order.rbegin(); it != order.rend(); ++it) add(*it, true);
    return out;
}

// The rectangle around all monitors. It can start below zero: a 1280 wide monitor left of a 1920
// wide primary gives left = -1280 and a width of 3200, so drawing and reading subtract left and
// top.
RECT VirtualScreen() {
    auto mons = TheDesktop().Monitors();
    RECT v = mons.front().monitor;
    for (auto& m : mons) {
        v.left = std::min(v.left, m.monitor.left);
        v.top = std::min(v.top, m.monitor.top);
        v.right = std::max(v.right, m.monitor.right);
        v.bottom = std::max(v.bottom, m.monitor.bottom);
    }
    return v;
}

// The caller owns the surface it gets and must destroy it.
cairo_surface_t* Compose() {
    RECT v = VirtualScreen();
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, v.right - v.left, v.bottom - v.top);
    cairo_t* cr = cairo_create(screen);
    cairo_set_source_rgb(cr, 0.23, 0.43, 0.65);  // the desktop
    cairo_paint(cr);
    // A top-level window is composed with its children first and then shown through its
    // constant alpha and its region as one picture, as the display does: a child of a
    // half-transparent window is as transparent as the window, not opaque over it.
    struct Group {
        bool open = false;
        double alpha = 1.0;
        double x = 0, y = 0;
        std::vector<RECT> region;
    } group;
    auto clipTo = [&](const std::vector<RECT>& region, double x, double y) {
        // No region means the whole window shows; clipping to an empty path would hide it all. The
        // rectangles below form one path, so the clip is their union.
        if (region.empty()) return;
        for (const RECT& r : region) cairo_rectangle(cr, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    };
    auto closeGroup = [&] {
        if (!group.open) return;
        cairo_pop_group_to_source(cr);
        // Save and restore confine the clip to this group; otherwise it would also cut the windows
        // drawn later.
        cairo_save(cr);
        clipTo(group.region, group.x, group.y);
        cairo_paint_with_alpha(cr, group.alpha);
        cairo_restore(cr);
        group.open = false;
    };
    for (Picture& p : Snapshot()) {
        const double x = p.rect.left - v.left, y = p.rect.top - v.top;
        if (p.topLevel) {
            closeGroup();
            // Drawing goes to a separate picture from here until closeGroup pops it.
            cairo_push_group(cr);
            group = Group{true, p.alpha, x, y, p.region};
        }
        // Checked after the group is opened, so a top-level window without a picture of its own
        // still gets its children composed.
        if (p.width <= 0 || p.height <= 0) continue;
        // The alpha byte of such a window carries no meaning: 0x00336699 becomes 0xFF336699. Only
        // the snapshot's copy changes.
        if (p.opaque)
            for (auto& px : p.pixels) px |= 0xFF000000u;
        // The surface uses the memory of p.pixels without copying it, so it is destroyed before
        // the next picture.
        cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, p.width, p.height, p.width * 4);
        cairo_save(cr);
        // A window region clips what shows, as the display would (round corners).
        if (!p.topLevel) clipTo(p.region, x, y);
        cairo_set_source_surface(cr, s, x, y);
        // A top-level alpha waits for closeGroup; applied here as well, 0.5 would come out as
        // 0.25.
        cairo_paint_with_alpha(cr, p.topLevel ? 1.0 : p.alpha);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    }
    // No further top-level window follows to close the last group; without this call the topmost
    // window would be missing.
    closeGroup();
    cairo_destroy(cr);
    // Completes pending drawing before CapturePixel reads the memory directly.
    cairo_surface_flush(screen);
    return screen;
}

}  // namespace

namespace {
// Top-level windows learn of the new desktop as they would of a display change.
void AnnounceDisplayChange() {
    auto mons = TheDesktop().Monitors();
    // The primary's width goes in the low word and its height in the high word: 1920 by 1080 gives
    // 0x04380780. The 32 sent with it is the colour depth in bits.
    LPARAM size = MAKELPARAM(mons.front().monitor.right - mons.front().monitor.left,
                             mons.front().monitor.bottom - mons.front().monitor.top);
    PostMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, size);
}
}  // namespace

void SetMonitors(const std::vector<backend::MonitorDesc>& monitors) {
    TheDesktop().SetMonitors(monitors);
    // Announced after the change is stored, so a window that asks for the monitors in its handler
    // gets the new ones.
    AnnounceDisplayChange();
}
void ResetMonitors() {
    TheDesktop().SetMonitors({});
    AnnounceDisplayChange();
}

void KeyDown(UINT vk) { detail::InjectKey(vk, true); }
void KeyUp(UINT vk) { detail::InjectKey(vk, false); }
void PressKey(UINT vk) {
    KeyDown(vk);
    KeyUp(vk);
}
void PressKeys(const std::vector<UINT>& modifiers, UINT vk) {
    for (UINT m : modifiers) KeyDown(m);
    PressKey(vk);
    // Released in reverse: Control, Shift and a key go down in that order, then the key, Shift and
    // Control come up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) KeyUp(*it);
}
void TypeText(const std::wstring& text) {
    for (wchar_t c : text) detail::InjectChar(c);
}

void MouseMove(int x, int y) { detail::InjectMouse(WM_MOUSEMOVE, POINT{x, y}, 0); }
void MouseDown(int x, int y, bool right) { detail::InjectMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, POINT{x, y}, 0); }
void MouseUp(int x, int y, bool right) { detail::InjectMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, POINT{x, y}, 0); }
// No move comes first; a test that needs hovering calls MouseMove itself.
void Click(int x, int y, bool right) {
    MouseDown(x, y, right);
    MouseUp(x, y, right);
}
void Wheel(int x, int y, int delta) { detail::InjectMouse(WM_MOUSEWHEEL, POINT{x, y}, delta); }

bool CaptureToPng(const std::string& path) {
    cairo_surface_t* s = Compose();
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

std::uint32_t CapturePixel(int x, int y) {
    RECT v = VirtualScreen();
    cairo_surface_t* s = Compose();
    std::uint32_t px = 0;
    int sx = x - v.left, sy = y - v.top;
    // A point outside the virtual screen gives 0. The painted desktop is opaque, so a point inside
    // has a nonzero alpha byte.
    if (sx >= 0 && sy >= 0 && sx < cairo_image_surface_get_width(s) && sy < cairo_image_surface_get_height(s)) {
        const unsigned char* data = cairo_image_surface_get_data(s);
        px = *reinterpret_cast<const std::uint32_t*>(data + sy * cairo_image_surface_get_stride(s) + sx * 4);
    }
    cairo_surface_destroy(s);
    return px;
}

// Reads the window's own surface as stored, without children, region, constant alpha or the forced
// opacity of Compose. In a surface 200 wide, the point 3, 2 is element 403.
std::uint32_t WindowPixel(HWND hwnd, int x, int y) {
    std::lock_guard<std::mutex> lock(detail::WindowsLock());
    detail::Window* w = detail::FindWindowLocked(hwnd);
    if (!w || x < 0 || y < 0 || x >= w->surfaceWidth || y >= w->surfaceHeight) return 0;
    return w->surface[static_cast<size_t>(y) * w->surfaceWidth + x];
}

// Gives an empty string both for an unfilled clipboard and for an empty text.
std::wstring ClipboardText() {
    std::wstring t;
    TheDesktop().GetClipboardText(&t);
    return t;
}

}  // namespace headless

namespace backend {
// Current() falls back to this when no backend is installed. backend.cpp declares it by hand, so
// the signature must match there.
Backend& HeadlessBackend() { return headless::TheDesktop(); }
}  // namespace backend

}  // namespace win
