#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/backend/x11/startup_id.h"
#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/session.h"
#include "platform/win32/text.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

std::atomic<int> Display::lastErrorCode{0};
std::atomic<::Display*> Display::errorConnection{nullptr};

namespace {

// A failed request (a window already gone, a grab refused) is recorded for the
// call that made it; it never ends the program.
int OnXError(::Display* dpy, XErrorEvent* e) {
    if (dpy != Display::errorConnection) return 0;  // another connection's, not ours to judge
    Display::lastErrorCode = e->error_code;
    char text[160] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "kelo: X error %d (%s), request %d.%d\n", e->error_code, text, e->request_code,
                 e->minor_code);
    return 0;
}

// The connection is gone (the X server ended, the session closed). Xlib must not
// exit the process here: the event thread sees the flag and ends the program
// through the session's end, which saves what the program would save.
void OnIoErrorExit(::Display*, void* self) { static_cast<Display*>(self)->lost = true; }
int OnIoError(::Display*) { return 0; }

}  // namespace

std::wstring FromUtf8(const std::string& s, size_t limit) {
    std::string cut = s.size() > limit * 4 ? s.substr(0, limit * 4) : s;
    // Never cut inside a character.
    while (!cut.empty() && cut.size() < s.size() && (static_cast<unsigned char>(s[cut.size()]) & 0xC0) == 0x80)
        cut.pop_back();
    std::wstring out;
    if (!MultiByteToWide(CP_UTF8, cut, out)) {
        // Malformed bytes: keep what decodes, each bad byte as U+FFFD.
        out.clear();
        std::wstring piece;
        for (size_t i = 0; i < cut.size();) {
            unsigned char c = static_cast<unsigned char>(cut[i]);
            size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (n && i + n <= cut.size() && MultiByteToWide(CP_UTF8, cut.substr(i, n), piece) && piece.size() == 1) {
                out += piece;
                i += n;
            } else {
                out.push_back(0xFFFD);
                ++i;
            }
        }
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string ToUtf8(const std::wstring& s) {
    std::string out;
    WideToMultiByte(CP_UTF8, s, out);
    return out;
}

namespace {
// The delivery thread owns its queue with the backend: it may still be waiting
// for a window thread when the backend is gone.
void Deliver(std::shared_ptr<Display::Delivery> q) {
    std::unique_lock<std::mutex> lock(q->mutex);
    for (;;) {
        q->cv.wait(lock, [&] { return !q->queue.empty() || q->stop; });
        if (q->queue.empty()) {
            q->ended = true;
            q->cv.notify_all();
            return;
        }
        auto a = std::move(q->queue.front());
        q->queue.pop_front();
        lock.unlock();
        a();
        lock.lock();
    }
}
}  // namespace

Display* Display::Open(backend::InputMethodOpen inputMethod) {
    backend::SetInputLocale();
    XInitThreads();
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    errorConnection = dpy;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnIoError);
    auto* d = new Display;
    XSetIOErrorExitHandler(dpy, OnIoErrorExit, d);
    d->dpy = dpy;
    d->startupId = ClaimStartupId();
    d->screen = DefaultScreen(dpy);
    d->root = RootWindow(dpy, d->screen);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_PID", "_NET_WM_WINDOW_OPACITY", "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW", "_MOTIF_WM_HINTS", "CLIPBOARD", "TARGETS",
                           "TEXT", "STRING", "INCR", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "CLIPBOARD_MANAGER",
                           "KELO_SELECTION", nullptr, "_XEMBED_INFO", "_XEMBED", "_NET_SYSTEM_TRAY_OPCODE", nullptr,
                           "MANAGER", "_NET_SYSTEM_TRAY_VISUAL", "_KELO_TIME", "XIM_SERVERS", "_NET_WM_DESKTOP"};
    std::string cm = "_NET_WM_CM_S" + std::to_string(d->screen);
    std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(d->screen);
    names[28] = cm.c_str();
    names[32] = tray.c_str();
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(count * sizeof(Atom) == sizeof(AtomSet), "one name per atom");
    XInternAtoms(dpy, const_cast<char**>(names), count, False, reinterpret_cast<Atom*>(&d->atoms));

    XVisualInfo tpl{};
    tpl.screen = d->screen;
    tpl.depth = 32;
    tpl.c_class = TrueColor;
    int n = 0;
    XVisualInfo* vis = XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &tpl, &n);
    for (int i = 0; i < n; ++i) {
        if (vis[i].red_mask == 0xFF0000 && vis[i].green_mask == 0xFF00 && vis[i].blue_mask == 0xFF) {
            d->argbVisual = vis[i].visual;
            d->depth = 32;
            break;
        }
    }
    if (vis) XFree(vis);
    if (!d->argbVisual) {
        d->argbVisual = DefaultVisual(dpy, d->screen);
        d->depth = DefaultDepth(dpy, d->screen);
    }
    d->argbColormap = XCreateColormap(dpy, d->root, d->argbVisual, AllocNone);

    int major = 0, minor = 0;
    Bool pixmaps = False;
    // Shared memory only helps (and only works) on a local display.
    const char* name = DisplayString(dpy);
    d->haveShm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) && name && name[0] == ':';
    int evBase = 0, errBase = 0;
    d->haveShape = XShapeQueryExtension(dpy, &evBase, &errBase);
    if (XFixesQueryExtension(dpy, &evBase, &errBase)) {
        d->xfixesEvent = evBase;
        XFixesSelectSelectionInput(dpy, d->root, d->atoms.netWmCmS0, XFixesSetSelectionOwnerNotifyMask |
                                                                       XFixesSelectionWindowDestroyNotifyMask |
                                                                       XFixesSelectionClientCloseNotifyMask);
        XFixesSelectSelectionInput(dpy, d->root, d->atoms.trayS0, XFixesSetSelectionOwnerNotifyMask |
                                                                    XFixesSelectionWindowDestroyNotifyMask |
                                                                    XFixesSelectionClientCloseNotifyMask);
    }
    if (XRRQueryExtension(dpy, &evBase, &errBase)) {
        d->randrEvent = evBase;
        XRRSelectInput(dpy, d->root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    int xiEvent = 0, xiError = 0;
    if (XQueryExtension(dpy, "XInputExtension", &d->xiOpcode, &xiEvent, &xiError)) {
        int ma = 2, mi = 1;
        if (XIQueryVersion(dpy, &ma, &mi) != Success) d->xiOpcode = -1;
    }
    // Key repeats come as presses only, as on Windows.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(dpy, True, &detectable);
    // The window manager's restacking of frames shows among the root's children.
    XSelectInput(dpy, d->root, PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask);

    XSetWindowAttributes wa{};
    wa.event_mask = PropertyChangeMask;
    d->helper = XCreateWindow(dpy, d->root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                              &wa);

    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->ReadCompositor();
        d->ReadMonitors(false);
        if (inputMethod == backend::InputMethodOpen::kWhenIdle)
            d->imPending = true;
        else
            d->OpenInputMethod();
        XFlush(dpy);
    }
    if (pipe2(d->wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(dpy);
        delete d;
        return nullptr;
    }
    std::thread(Deliver, d->delivery_).detach();
    d->thread_ = std::thread([d] { d->Run(); });
    return d;
}

Display::~Display() = default;

int Display::SyncAndTakeError() {
    XSync(dpy, False);
    int e = lastErrorCode;
    lastErrorCode = 0;
    return e;
}

void Display::Wake() {
    if (wakePending_.exchange(true)) return;
    char c = 1;
    if (write(wakePipe_[1], &c, 1) < 0) {
    }
}

std::vector<backend::MonitorDesc> Display::Monitors() {
    std::lock_guard<std::mutex> lock(monitorMutex_);
    return monitors_;
}

void Display::SetMonitorsCache(std::vector<backend::MonitorDesc> m) {
    std::lock_guard<std::mutex> lock(monitorMutex_);
    monitors_ = std::move(m);
}

void Display::WindowChanged(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        dirty_.insert(hwnd);
    }
    Wake();
}

void Display::WindowDestroyed(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        destroyed_.insert(hwnd);
        dirty_.erase(hwnd);
    }
    Wake();
}

void Display::TrayChanged() {
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        trayDirty_ = true;
    }
    Wake();
}

HWND Display::WindowOf(Window xid) const {
    for (auto& [h, w] : windows)
        if (w.xid == xid) return h;
    return nullptr;
}

// Input and activation go to the window model from a thread of their own, in the
// order the events came: an activation is a send that waits for the window's
// thread, and the event thread must not wait with it.
void Display::RunActions() {
    std::vector<std::function<void()>> todo;
    {
        std::lock_guard<std::mutex> lock(mutex);
        todo.swap(actions);
    }
    if (todo.empty()) return;
    {
        std::lock_guard<std::mutex> lock(delivery_->mutex);
        for (auto& a : todo) delivery_->queue.push_back(std::move(a));
    }
    delivery_->cv.notify_all();
}



void Display::Run() {
    struct Ended {
        Display* d;
        ~Ended() {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->runEnded_ = true;
            d->selectionCv.notify_all();
        }
    } ended{this};
    const int xfd = ConnectionNumber(dpy);
    // How long the display stays quiet, its first windows shown, before the late
    // input method opens: the start's own drawing and showing come first.
    constexpr int kQuietMs = 150;
    while (!stop_) {
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        bool pending, waitForQuiet, methodDue;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = !lost && XPending(dpy) > 0;
            waitForQuiet = imPending && std::any_of(windows.begin(), windows.end(),
                                                    [](const auto& w) { return w.second.mapped; });
            methodDue = InputMethodDue();
        }
        // With the input method at work, the thread looks again soon whether it
        // still answers.
        constexpr int kMethodCheckMs = 250;
        bool quiet = false;
        if (!pending && !lost)
            quiet = poll(fds, 2, waitForQuiet ? kQuietMs : methodDue ? kMethodCheckMs : -1) == 0 && waitForQuiet;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wakePipe_[0], buf, sizeof buf) > 0) {
            }
        }
        wakePending_ = false;
        std::set<HWND> dirty, destroyed;
        bool tray;
        {
            std::lock_guard<std::mutex> lock(dirtyMutex_);
            dirty.swap(dirty_);
            destroyed.swap(destroyed_);
            tray = trayDirty_;
            trayDirty_ = false;
        }
        // A child shows through its top-level window's picture: a change to it is a
        // change to that picture.
        {
            std::set<HWND> tops;
            std::lock_guard<std::mutex> lock(detail::WindowsLock());
            for (HWND h : dirty) {
                const detail::Window* w = detail::FindWindowLocked(h);
                tops.insert(w && w->parent ? detail::RootLocked(h) : h);
            }
            tops.erase(nullptr);
            dirty.swap(tops);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!lost) {
                if (quiet && imPending) OpenInputMethod();
                for (HWND h : destroyed) DestroyXWin(h);
                while (!lost && XPending(dpy) > 0) {
                    XEvent ev;
                    XNextEvent(dpy, &ev);
                    // A key before the quiet: the method opens now, and this key
                    // already goes to it (it waits there for the open).
                    if (imPending && (ev.type == KeyPress || ev.type == KeyRelease) && WindowOf(ev.xkey.window))
                        OpenInputMethod();
                    // The locale's own method composes on this connection.
                    if (localIm && XFilterEvent(&ev, None)) continue;
                    HandleEvent(ev);
                }
                TakeFromInputMethod();
                if (restackSeen && !lost) FollowServerStacking();
                for (HWND h : dirty) SyncWindow(h);
                // An icon goes with its window.
                if (tray || !destroyed.empty()) SyncTray();
                if (!lost) XFlush(dpy);
            }
            selectionCv.notify_all();
        }
        RunActions();
        if (lost) {
            std::fprintf(stderr, "kelo: the X display connection was lost\n");
            {
                std::lock_guard<std::mutex> lock(mutex);
                fetch.done = true;
                selectionCv.notify_all();
            }
            EndSession();
            return;
        }
    }
}

void Display::Close() {
    std::unique_lock<std::mutex> lock(mutex);
    if (stop_) return;
    if (!lost) HandSelectionToManager(lock);
    stop_ = true;
    lock.unlock();
    Wake();
    // The event thread may be handing input to a window thread that no longer
    // pumps; it is given a moment, then left to end with the process.
    lock.lock();
    const bool ended = selectionCv.wait_for(lock, std::chrono::seconds(2), [&] { return runEnded_; });
    lock.unlock();
    {
        // What is still queued is for windows that are going with the backend, and
        // an action run later would reach a backend that is gone: it is dropped, and
        // the one being run is given the same moment to end.
        std::unique_lock<std::mutex> stopLock(delivery_->mutex);
        delivery_->stop = true;
        delivery_->queue.clear();
        delivery_->cv.notify_all();
        delivery_->cv.wait_for(stopLock, std::chrono::seconds(2), [&] { return delivery_->ended; });
    }
    if (!ended) {
        thread_.detach();
        return;
    }
    thread_.join();
    lock.lock();
    if (!lost) {
        while (!windows.empty()) DestroyXWin(windows.begin()->first);
        for (auto& [shape, cursor] : cursors) XFreeCursor(dpy, cursor);
        cursors.clear();
        im.reset();
        if (localIm) XCloseIM(localIm);
        XCloseDisplay(dpy);
    }
    lost = true;  // no call reaches the closed connection
}

}  // namespace x11

namespace x11 {
backend::Backend* OpenBackend(backend::InputMethodOpen inputMethod) { return Display::Open(inputMethod); }
}  // namespace x11
}  // namespace win
