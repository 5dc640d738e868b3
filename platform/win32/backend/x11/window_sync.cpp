// One X window per visible top-level window of the model: placed where the model
// says, stacked in its order, and showing its surface with its children drawn over
// it. What only stands for a moment beside the work (menus, drop-downs, tooltips,
// shadows, bubbles: tool windows and what they own) is override-redirect, so it
// stands exactly where it is put; a window people work in is managed, without
// decorations (the toolkit draws its frame), stacked and activated by the window
// manager as any other program's. Per-pixel alpha needs a compositor; without
// one a layered window is shaped to its solid pixels instead of showing black.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {

struct Snapshot {
    bool exists = false;
    bool show = false;
    bool child = false;
    RECT rect{};
    DWORD style = 0, exStyle = 0;
    bool topmost = false;
    bool active = false;
    bool layered = false, perPixel = false;
    BYTE alpha = 255;
    std::wstring title, className;
    HWND owner = nullptr;
    bool ownedByTool = false;  // a tool window is among its owners (a submenu)
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<RECT> region;
    bool hasRegion = false;
    bool painted = false;
};

void DrawChildrenLocked(const detail::Window& w, int ox, int oy, Snapshot& s) {
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        const detail::Window* c = detail::FindWindowLocked(*it);
        // A child that never painted has no picture yet: its parent shows there.
        if (!c || !c->visible || c->destroying || !c->painted) continue;
        const int cx = ox + c->rect.left, cy = oy + c->rect.top;
        for (int y = 0; y < c->surfaceHeight; ++y) {
            const int ty = cy + y;
            if (ty < 0 || ty >= s.height) continue;
            for (int x = 0; x < c->surfaceWidth; ++x) {
                const int tx = cx + x;
                if (tx < 0 || tx >= s.width) continue;
                // Premultiplied "over": where the child is clear its parent shows.
                const std::uint32_t src = c->surface[static_cast<size_t>(y) * c->surfaceWidth + x];
                std::uint32_t& dst = s.pixels[static_cast<size_t>(ty) * s.width + tx];
                const std::uint32_t a = src >> 24;
                if (a == 0xFF) {
                    dst = src;
                } else if (a) {
                    std::uint32_t out = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const std::uint32_t d = (dst >> shift) & 0xFF, v = (src >> shift) & 0xFF;
                        out |= std::min<std::uint32_t>(255, v + d * (255 - a) / 255) << shift;
                    }
                    dst = out;
                }
            }
        }
        DrawChildrenLocked(*c, cx, cy, s);
    }
}

// The smallest rectangle holding every pixel in which the picture differs from the
// segment's (what the window shows); empty when none does.
RECT ChangedArea(const XImage* shown, const Snapshot& pic) {
    RECT r{pic.width, pic.height, 0, 0};
    for (int y = 0; y < pic.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shown->data + static_cast<size_t>(y) * shown->bytes_per_line);
        const std::uint32_t* want = pic.pixels.data() + static_cast<size_t>(y) * pic.width;
        if (std::memcmp(row, want, static_cast<size_t>(pic.width) * 4) == 0) continue;
        int left = 0, right = pic.width;
        while (row[left] == want[left]) ++left;
        while (row[right - 1] == want[right - 1]) --right;
        r.left = std::min<LONG>(r.left, left);
        r.right = std::max<LONG>(r.right, right);
        r.top = std::min<LONG>(r.top, y);
        r.bottom = y + 1;
    }
    if (r.right <= r.left) return RECT{0, 0, 0, 0};
    return r;
}

Snapshot TakeSnapshot(HWND hwnd) {
    Snapshot s;
    std::lock_guard<std::mutex> lock(detail::WindowsLock());
    const detail::Window* w = detail::FindWindowLocked(hwnd);
    if (!w || w->remote || w->destroying) return s;
    s.exists = true;
    s.child = w->parent != nullptr;
    if (s.child) return s;
    s.rect = w->rect;
    s.style = w->style;
    s.exStyle = w->exStyle;
    s.topmost = w->topmost;
    s.layered = (w->exStyle & WS_EX_LAYERED) != 0;
    s.perPixel = s.layered && w->layeredPerPixel;
    s.alpha = s.layered ? w->constantAlpha : 255;
    s.show = w->visible && !w->iconic && (!s.layered || w->layeredShown) && w->surfaceWidth > 0 &&
             w->surfaceHeight > 0;
    s.title = w->title;
    s.className = w->cls ? w->cls->name : L"";
    s.owner = w->owner;
    for (const detail::Window* o = detail::FindWindowLocked(w->owner); o && !s.ownedByTool;
         o = detail::FindWindowLocked(o->owner))
        s.ownedByTool = (o->exStyle & WS_EX_TOOLWINDOW) != 0;
    s.region = w->region;
    s.hasRegion = w->hasRegion;
    // A window shows once it has painted itself (a layered one once it was given
    // its picture), never as an empty rectangle before that, and never mid-paint.
    s.painted = s.layered || (w->painted && !w->painting);
    if (!s.show) return s;
    s.width = w->surfaceWidth;
    s.height = w->surfaceHeight;
    s.pixels = w->surface;
    if (!s.perPixel)
        for (auto& p : s.pixels) p |= 0xFF000000u;
    DrawChildrenLocked(*w, 0, 0, s);
    return s;
}

// A tool window (a menu, a drop-down, a tooltip, a shadow, the box, a memo) or one
// that never takes the keyboard stays outside the window manager, and so does what
// a tool window owns (a menu's submenu). The box keeps its place this way too: it
// is summoned over whatever has the keyboard, exactly where it was left.
bool OutsideManager(const Snapshot& s) {
    return (s.exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) || s.ownedByTool;
}

void SetAtomList(::Display* dpy, Window w, Atom prop, const std::vector<Atom>& list) {
    XChangeProperty(dpy, w, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
}

// The solid pixels of a picture as a 1-bit mask (XBM order: rows of bytes, low bit
// first).
std::string SolidBits(const Snapshot& s) {
    const int stride = (s.width + 7) / 8;
    std::string bits(static_cast<size_t>(stride) * s.height, '\0');
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if ((s.pixels[static_cast<size_t>(y) * s.width + x] >> 24) >= 0x80)
                bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(1 << (x % 8));
    return bits;
}

Pixmap SolidMask(::Display* dpy, Window w, const Snapshot& s) {
    const std::string bits = SolidBits(s);
    return XCreateBitmapFromData(dpy, w, bits.data(), static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
}

}  // namespace

void Display::ReadCompositor() {
    compositor = XGetSelectionOwner(dpy, atoms.netWmCmS0) != None;
    // Every layered window changes how it must show.
    for (auto& [h, w] : windows) {
        (void)w;
        SyncWindow(h);
    }
}

namespace {
Bool IsTimeStamp(::Display*, XEvent* ev, XPointer arg) {
    const auto* d = reinterpret_cast<const Display*>(arg);
    return ev->type == PropertyNotify && ev->xproperty.window == d->helper && ev->xproperty.atom == d->atoms.keloTime;
}
}  // namespace

Time Display::ServerTime() {
    // A property change is stamped with the server's time; the sync brings its note.
    XChangeProperty(dpy, helper, atoms.keloTime, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(dpy, False);
    XEvent ev;
    if (XCheckIfEvent(dpy, &ev, IsTimeStamp, reinterpret_cast<XPointer>(this))) lastTime = ev.xproperty.time;
    return lastTime;
}

namespace {

// The desktop the user is on and the one the window stands on, where the window
// manager says both and the window is not on every desktop.
bool DesktopsOf(const Display& d, const XWin& xw, long* current, long* on) {
    std::vector<long> now, at;
    if (!ReadCardinals(d.dpy, d.root, d.atoms.netCurrentDesktop, &now) || now.size() != 1) return false;
    // Not placed by the window manager yet (it opens it here), or on every desktop.
    if (!ReadCardinals(d.dpy, xw.xid, d.atoms.netWmDesktop, &at) || at.size() != 1) return false;
    if (static_cast<unsigned long>(at[0]) == 0xFFFFFFFFul) return false;
    *current = now[0];
    *on = at[0];
    return true;
}

}  // namespace

bool Display::OnCurrentDesktop(const XWin& xw) {
    long current = 0, on = 0;
    return !DesktopsOf(*this, xw, &current, &on) || on == current;
}

bool Display::BringToCurrentDesktop(const XWin& xw) {
    long current = 0, on = 0;
    if (!DesktopsOf(*this, xw, &current, &on) || on == current) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xw.xid;
    e.xclient.message_type = atoms.netWmDesktop;
    e.xclient.format = 32;
    e.xclient.data.l[0] = current;
    e.xclient.data.l[1] = 1;  // asked by the program itself
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    return true;
}

void Display::ApplyFocus(HWND hwnd, XWin& xw, bool again) {
    xw.wantFocus = false;
    if (!xw.mapped) return;
    // Asked for before and read late (the window mapped, the user went to another
    // desktop since): the window stays where the user left it, and chasing the user
    // with it, or the window manager switching back to it, would undo the switch.
    if (again && !xw.overrideRedirect && !OnCurrentDesktop(xw)) return;
    // The program asks for the keyboard now (a second start shows the box long after
    // the last event it saw): a stale time would lose to the last focus change.
    const Time now = ServerTime();
    // A window the user asks for again comes to the desktop the user is on: left on
    // another one, the window manager would keep it there unseen (and refuse it the
    // keyboard) rather than switch desktops for the program. It is not viewable until
    // the window manager has moved it: the keyboard comes with the activation below.
    const bool moving = !xw.overrideRedirect && BringToCurrentDesktop(xw);
    if (!moving) XSetInputFocus(dpy, xw.xid, RevertToParent, now);
    // The server may refuse (a window not viewable yet, as a managed one whose frame
    // is still unmapped): only a keyboard that came counts as given, and a refused
    // request is made again once the window maps.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == xw.xid) {
        keyboardGiven = hwnd;
    } else {
        if (keyboardGiven == hwnd) keyboardGiven = nullptr;
        xw.wantFocus = true;
    }
    if (!xw.overrideRedirect) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xw.xid;
        e.xclient.message_type = atoms.netActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = static_cast<long>(now);
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
}

void Display::OtherProgramActivated() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(dpy, root, atoms.netActiveWindow, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    if (!active || WindowOf(active)) return;
    // Read late: one of ours took the keyboard since (the box summoned), so that
    // activation is over, and covering ours now would hide the window being used.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (WindowOf(focus)) return;
    // The window manager raised that window's frame: ours outside the manager stand
    // where they were put, above it, unless they go under it here. Topmost ones
    // (tooltips, a window kept on top) stay over it.
    lastErrorCode = 0;
    Window top = active;
    for (;;) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, top, &r, &parent, &children, &n)) return;  // gone meanwhile
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    // Bottom first, each just under it: their order among themselves stays.
    for (HWND h : stacking) {
        auto it = windows.find(h);
        if (it == windows.end() || !it->second.mapped || !it->second.overrideRedirect || it->second.topmost) continue;
        XWindowChanges change{};
        change.sibling = top;
        change.stack_mode = Below;
        XConfigureWindow(dpy, it->second.xid, CWSibling | CWStackMode, &change);
        it->second.covered = true;
    }
    SyncAndTakeError();
}

std::vector<HWND> Display::ModelStacking() {
    std::vector<HWND> order;
    std::lock_guard<std::mutex> lock(detail::WindowsLock());
    const auto& top = detail::TopLevelOrderLocked();
    for (auto r = top.rbegin(); r != top.rend(); ++r) {
        auto f = windows.find(*r);
        if (f != windows.end() && f->second.mapped) order.push_back(*r);
    }
    return order;
}

void Display::FollowServerStacking() {
    restackSeen = false;
    // Only the managed windows: the window manager stacks their frames; the others
    // stand where this thread puts them.
    std::vector<std::pair<HWND, Window>> managed;
    for (HWND h : stacking) {
        auto it = windows.find(h);
        if (it != windows.end() && it->second.mapped && !it->second.overrideRedirect)
            managed.emplace_back(h, it->second.xid);
    }
    if (managed.size() < 2) {
        serverStacking.clear();
        return;
    }
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &r, &parent, &children, &n)) return;
    std::vector<Window> tops(children, children + n);  // bottom first
    if (children) XFree(children);
    // Each one's place: that of the root's child holding it (its frame).
    std::vector<std::pair<size_t, HWND>> placed;
    for (auto [h, xid] : managed) {
        Window top = xid;
        for (;;) {
            Window* kids = nullptr;
            unsigned count = 0;
            if (!XQueryTree(dpy, top, &r, &parent, &kids, &count)) return;  // gone meanwhile
            if (kids) XFree(kids);
            if (parent == root || parent == 0) break;
            top = parent;
        }
        auto at = std::find(tops.begin(), tops.end(), top);
        if (at == tops.end()) return;  // restacked again since the list was read: its event follows
        // A frame not shown yet (the window manager still placing it) stands nowhere.
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, top, &a)) return;
        if (a.map_state != IsViewable) continue;
        placed.emplace_back(static_cast<size_t>(at - tops.begin()), h);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });  // top first
    std::vector<HWND> shown;
    for (auto& p : placed) shown.push_back(p.second);
    // Unchanged on the server: a difference to the model is a restack this thread
    // asked for and the window manager has yet to make.
    if (shown == serverStacking) return;
    serverStacking = shown;
    if (shown.size() < 2) return;
    {
        std::lock_guard<std::mutex> lock(detail::WindowsLock());
        // The model moved on itself since this thread last stacked (a window raised,
        // shown or hidden by the program): its newer order goes to the server with
        // the change on its way, and is not undone here.
        std::vector<HWND> model;
        const auto& top = detail::TopLevelOrderLocked();
        for (auto it = top.rbegin(); it != top.rend(); ++it) {
            auto f = windows.find(*it);
            if (f != windows.end() && f->second.mapped) model.push_back(*it);
        }
        if (model != stacking) return;
        detail::FollowDisplayOrderLocked(shown);
    }
    stacking = ModelStacking();
}

void Display::DestroyXWin(HWND hwnd) {
    auto it = windows.find(hwnd);
    if (it == windows.end()) return;
    XWin& xw = it->second;
    if (im) im->RemoveWindow(xw.xid);
    if (xw.ic) XDestroyIC(xw.ic);
    if (xw.image) {
        XShmDetach(dpy, &xw.shm);
        XDestroyImage(xw.image);
        shmdt(xw.shm.shmaddr);
    }
    XDestroyWindow(dpy, xw.xid);
    if (xw.pixmap) XFreePixmap(dpy, xw.pixmap);
    if (keyboardGiven == hwnd) keyboardGiven = nullptr;
    windows.erase(it);
    stacking.erase(std::remove(stacking.begin(), stacking.end(), hwnd), stacking.end());
}

void Display::SyncWindow(HWND hwnd) {
    Snapshot s = TakeSnapshot(hwnd);
    if (!s.exists || s.child) {
        if (!s.exists) DestroyXWin(hwnd);
        return;
    }
    auto it = windows.find(hwnd);
    // Half a paint is not shown either: its EndPaint brings the whole picture.
    if (s.show && !s.painted) return;
    if (it == windows.end()) {
        if (!s.show) return;
        XWin xw;
        xw.overrideRedirect = OutsideManager(s);
        XSetWindowAttributes wa{};
        wa.colormap = argbColormap;
        wa.border_pixel = 0;
        wa.background_pixmap = None;
        wa.override_redirect = xw.overrideRedirect;
        wa.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                        EnterWindowMask | LeaveWindowMask | FocusChangeMask | KeymapStateMask | ExposureMask |
                        StructureNotifyMask | PropertyChangeMask;
        xw.rect = s.rect;
        xw.width = std::max<LONG>(1, s.rect.right - s.rect.left);
        xw.height = std::max<LONG>(1, s.rect.bottom - s.rect.top);
        xw.xid = XCreateWindow(dpy, root, s.rect.left, s.rect.top, static_cast<unsigned>(xw.width),
                               static_cast<unsigned>(xw.height), 0, depth, InputOutput, argbVisual,
                               CWColormap | CWBorderPixel | CWBackPixmap | CWOverrideRedirect | CWEventMask, &wa);
        // Names: the title, and the window class for finding it (res_name).
        std::string title = ToUtf8(s.title), cls = ToUtf8(s.className);
        XChangeProperty(dpy, xw.xid, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XStoreName(dpy, xw.xid, title.c_str());
        XClassHint hint{const_cast<char*>(cls.c_str()), const_cast<char*>("kelo")};
        XSetClassHint(dpy, xw.xid, &hint);
        long pid = getpid();
        XChangeProperty(dpy, xw.xid, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        Atom protocols[] = {atoms.wmDeleteWindow};
        XSetWMProtocols(dpy, xw.xid, protocols, 1);
        // Managed: a dialog when another window owns it, else a window of its own.
        const bool dialog = s.owner != nullptr;
        SetAtomList(dpy, xw.xid, atoms.netWmWindowType,
                    {xw.overrideRedirect ? atoms.typeUtility : dialog ? atoms.typeDialog : atoms.typeNormal});
        // The toolkit draws its own frame: no decorations, placed where asked.
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(dpy, xw.xid, atoms.motifHints, atoms.motifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        XSizeHints* size = XAllocSizeHints();
        size->flags = USPosition | PPosition | USSize;
        size->x = s.rect.left;
        size->y = s.rect.top;
        size->width = xw.width;
        size->height = xw.height;
        XSetWMNormalHints(dpy, xw.xid, size);
        XFree(size);
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint;
        hints->input = (s.exStyle & WS_EX_NOACTIVATE) ? False : True;
        XSetWMHints(dpy, xw.xid, hints);
        XFree(hints);
        if (s.owner) {
            auto ow = windows.find(s.owner);
            if (ow != windows.end()) XSetTransientForHint(dpy, xw.xid, ow->second.xid);
        }
        it = windows.emplace(hwnd, xw).first;
        CreateInputContext(it->second, true);
    }
    XWin& xw = it->second;
    xw.topmost = s.topmost;

    if (!s.show) {
        if (xw.mapped) {
            XUnmapWindow(dpy, xw.xid);
            xw.mapped = false;
            xw.wantFocus = false;
            if (keyboardGiven == hwnd) keyboardGiven = nullptr;
            stacking.erase(std::remove(stacking.begin(), stacking.end(), hwnd), stacking.end());
        }
        return;
    }

    // Window manager state before mapping: on top, no taskbar button.
    std::vector<Atom> state;
    if (s.topmost) state.push_back(atoms.stateAbove);
    if (s.exStyle & WS_EX_TOOLWINDOW) {
        state.push_back(atoms.stateSkipTaskbar);
        state.push_back(atoms.stateSkipPager);
    }
    if (!xw.mapped) SetAtomList(dpy, xw.xid, atoms.netWmState, state);

    const int w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
    if (w > 0 && h > 0 &&
        (s.rect.left != xw.rect.left || s.rect.top != xw.rect.top || w != xw.width || h != xw.height)) {
        XMoveResizeWindow(dpy, xw.xid, s.rect.left, s.rect.top, static_cast<unsigned>(w), static_cast<unsigned>(h));
        xw.rect = s.rect;
        xw.width = w;
        xw.height = h;
    }

    // What shows: per-pixel alpha through a compositor, else the solid pixels.
    Snapshot& pic = s;
    const bool fallbackShape = pic.perPixel && !compositor && haveShape;
    if (pic.perPixel && !compositor) {
        for (auto& p : pic.pixels) {
            const std::uint32_t a = p >> 24;
            if (a >= 0x80 && a < 0xFF) {
                auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, c * 255 / a); };
                p = 0xFF000000u | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
            } else if (a >= 0x80) {
                p |= 0xFF000000u;
            }
        }
    }
    if (haveShape) {
        // The shape as it should be; set only when it changes, since every change
        // exposes the window again.
        std::string sig;
        Pixmap mask = None;
        if (fallbackShape) {
            sig = "m" + SolidBits(pic);
        } else if (pic.layered && !pic.perPixel && !compositor && pic.alpha < 0x10) {
            sig = "e";  // nearly transparent without a compositor: nothing shows
        }
        std::vector<XRectangle> rects;
        if (pic.hasRegion) {
            for (const RECT& r : pic.region)
                rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                           static_cast<unsigned short>(r.right - r.left),
                                           static_cast<unsigned short>(r.bottom - r.top)});
            sig += "r" + std::string(reinterpret_cast<const char*>(rects.data()), rects.size() * sizeof(XRectangle));
        }
        if (sig != xw.shape) {
            if (sig.empty()) {
                XShapeCombineMask(dpy, xw.xid, ShapeBounding, 0, 0, None, ShapeSet);
            } else if (sig[0] == 'm') {
                mask = SolidMask(dpy, xw.xid, pic);
                XShapeCombineMask(dpy, xw.xid, ShapeBounding, 0, 0, mask, ShapeSet);
                XFreePixmap(dpy, mask);
            } else if (sig[0] == 'e') {
                XShapeCombineRectangles(dpy, xw.xid, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
            }
            if (pic.hasRegion)
                XShapeCombineRectangles(dpy, xw.xid, ShapeBounding, 0, 0, rects.data(),
                                        static_cast<int>(rects.size()),
                                        sig[0] == 'r' ? ShapeSet : ShapeIntersect, Unsorted);
            xw.shape = sig;
        }
    }
    if (pic.layered && !pic.perPixel && pic.alpha < 255) {
        unsigned long opacity = static_cast<unsigned long>(pic.alpha) * 0x01010101UL;
        XChangeProperty(dpy, xw.xid, atoms.netWmOpacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&opacity), 1);
    } else {
        XDeleteProperty(dpy, xw.xid, atoms.netWmOpacity);
    }

    // The picture is the window's background: the server shows it as the window
    // maps and after every exposure, never a black frame before it.
    if (!xw.pixmap || xw.pixmapWidth != pic.width || xw.pixmapHeight != pic.height) {
        if (xw.pixmap) XFreePixmap(dpy, xw.pixmap);
        xw.pixmap = XCreatePixmap(dpy, xw.xid, static_cast<unsigned>(pic.width), static_cast<unsigned>(pic.height),
                                  static_cast<unsigned>(depth));
        xw.pixmapWidth = pic.width;
        xw.pixmapHeight = pic.height;
        xw.imageShown = false;
        XSetWindowBackgroundPixmap(dpy, xw.xid, xw.pixmap);
    }
    GC gc = XCreateGC(dpy, xw.pixmap, 0, nullptr);
    const int pw = pic.width, ph = pic.height;
    bool drawn = false, partial = false;
    if (haveShm && depth == 32) {
        if (xw.image && (xw.image->width != pic.width || xw.image->height != pic.height)) {
            XShmDetach(dpy, &xw.shm);
            XDestroyImage(xw.image);
            shmdt(xw.shm.shmaddr);
            xw.image = nullptr;
            xw.imageShown = false;
        }
        if (!xw.image) {
            XImage* img = XShmCreateImage(dpy, argbVisual, 32, ZPixmap, nullptr, &xw.shm,
                                          static_cast<unsigned>(pic.width), static_cast<unsigned>(pic.height));
            if (img) {
                xw.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * img->height,
                                      IPC_CREAT | 0600);
                void* mapped = xw.shm.shmid >= 0 ? shmat(xw.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
                if (xw.shm.shmid >= 0 && mapped == reinterpret_cast<void*>(-1)) {
                    // Not mapped here (out of address space, refused): plain requests from now on.
                    shmctl(xw.shm.shmid, IPC_RMID, nullptr);
                    XDestroyImage(img);
                    haveShm = false;
                } else if (xw.shm.shmid >= 0) {
                    xw.shm.shmaddr = img->data = static_cast<char*>(mapped);
                    xw.shm.readOnly = False;
                    lastErrorCode = 0;
                    XShmAttach(dpy, &xw.shm);
                    const bool ok = SyncAndTakeError() == 0;
                    shmctl(xw.shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
                    if (ok) {
                        xw.image = img;
                    } else {
                        shmdt(xw.shm.shmaddr);
                        img->data = nullptr;
                        XDestroyImage(img);
                        haveShm = false;  // a remote or refusing server: plain requests from now on
                    }
                } else {
                    XDestroyImage(img);
                }
            }
        }
        if (xw.image && xw.imageShown) {
            // The segment holds what the window shows: only what differs goes to
            // the server. A small change (a caret's blink) goes as a plain request,
            // so nothing waits for the server to be done with the segment.
            const RECT changed = ChangedArea(xw.image, pic);
            const LONG cw = changed.right - changed.left, ch = changed.bottom - changed.top;
            if (cw <= 0 || ch <= 0) {
                drawn = partial = true;
            } else if (static_cast<long>(cw) * ch * 8 <= static_cast<long>(pw) * ph) {
                for (LONG y = changed.top; y < changed.bottom; ++y)
                    std::memcpy(xw.image->data + static_cast<size_t>(y) * xw.image->bytes_per_line + changed.left * 4,
                                pic.pixels.data() + static_cast<size_t>(y) * pic.width + changed.left,
                                static_cast<size_t>(cw) * 4);
                XImage* img = XCreateImage(dpy, argbVisual, static_cast<unsigned>(depth), ZPixmap, 0,
                                           reinterpret_cast<char*>(pic.pixels.data()), static_cast<unsigned>(pw),
                                           static_cast<unsigned>(ph), 32, pw * 4);
                if (img) {
                    XPutImage(dpy, xw.pixmap, gc, img, changed.left, changed.top, changed.left, changed.top,
                              static_cast<unsigned>(cw), static_cast<unsigned>(ch));
                    img->data = nullptr;
                    XDestroyImage(img);
                    XClearArea(dpy, xw.xid, changed.left, changed.top, static_cast<unsigned>(cw),
                               static_cast<unsigned>(ch), False);
                    drawn = partial = true;
                }
            }
        }
        if (xw.image && !drawn) {
            for (int y = 0; y < pic.height; ++y)
                std::memcpy(xw.image->data + static_cast<size_t>(y) * xw.image->bytes_per_line,
                            pic.pixels.data() + static_cast<size_t>(y) * pic.width, static_cast<size_t>(pic.width) * 4);
            XShmPutImage(dpy, xw.pixmap, gc, xw.image, 0, 0, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                         False);
            // The segment is written again on the next change: the server must be done with it.
            XSync(dpy, False);
            xw.imageShown = true;
            drawn = true;
        }
    }
    if (!drawn) {
        XImage* img = XCreateImage(dpy, argbVisual, static_cast<unsigned>(depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(pic.pixels.data()), static_cast<unsigned>(pic.width),
                                   static_cast<unsigned>(pic.height), 32, pic.width * 4);
        if (img) {
            XPutImage(dpy, xw.pixmap, gc, img, 0, 0, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
            img->data = nullptr;
            XDestroyImage(img);
        }
    }
    XFreeGC(dpy, gc);
    if (!partial) XClearWindow(dpy, xw.xid);
    const bool justMapped = !xw.mapped;
    if (justMapped) {
        XMapWindow(dpy, xw.xid);
        xw.mapped = true;
    }

    // Stacking: ours in the model's order, the newly shown or raised on top.
    const std::vector<HWND> order = ModelStacking();
    if (order != stacking) {
        size_t same = 0;
        while (same < order.size() && same < stacking.size() && order[same] == stacking[same]) ++same;
        for (size_t i = same; i < order.size(); ++i) XRaiseWindow(dpy, windows[order[i]].xid);
        stacking = order;
    }
    // The keyboard follows the model's active window (not one that has lost it
    // to another program, the model not yet told).
    const bool active = GetActiveWindow() == hwnd && !LossUntold(hwnd);
    // Brought forward again (the box summoned, a memo clicked): what went under
    // another program comes back over it, in its order.
    if (active && xw.covered) {
        for (HWND h : stacking) {
            auto f = windows.find(h);
            if (f == windows.end() || !f->second.covered) continue;
            XRaiseWindow(dpy, f->second.xid);
            f->second.covered = false;
        }
    }
    if (active) syncedActive = hwnd;
    // Given once, the keyboard is not taken back here: gone elsewhere since (a click
    // on another program), the focus event on its way tells the model, and taking it
    // back would undo the user's click.
    if (active && keyboardGiven != hwnd && !(s.exStyle & WS_EX_NOACTIVATE)) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus != xw.xid) {
            const bool again = xw.wantFocus;
            xw.wantFocus = true;
            // A managed window takes it once the window manager has mapped it.
            if (xw.overrideRedirect || !justMapped) ApplyFocus(hwnd, xw, again);
        }
    }
}

}  // namespace x11
}  // namespace win
