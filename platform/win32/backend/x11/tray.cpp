// The notification-area icon as an XEmbed system-tray icon: a small window docked
// into the tray named by _NET_SYSTEM_TRAY_S<screen>, the icon drawn at the size
// the tray gives it, clicks posted as the icon's callback message, the tip as the
// icon window's name (trays show it on hover). When the tray restarts, the icon
// docks into the new one.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/tray.h"

namespace win {
namespace x11 {

namespace {

constexpr long kDockRequest = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr int kIconSide = 22;     // asked of the tray; drawn at whatever size it gives

struct TrayState {
    TrayIcon icon{};
    bool have = false;
    Time lastPress = 0;
    unsigned lastButton = 0;
    int side = 0;  // asked of the tray
};
TrayState g_tray;

}  // namespace

namespace {

// Trays size an icon by its hints (without them it gets a single pixel): a square
// of that side.
void AskSide(Display& d, int side) {
    if (side == g_tray.side) return;
    g_tray.side = side;
    XSizeHints* size = XAllocSizeHints();
    size->flags = PSize | PMinSize | PBaseSize;
    size->width = size->min_width = size->base_width = side;
    size->height = size->min_height = size->base_height = side;
    XSetWMNormalHints(d.dpy, d.trayIcon, size);
    XFree(size);
}

void DrawTray(Display& d) {
    if (!d.trayIcon || !g_tray.have) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d.dpy, d.trayIcon, &a) || a.width <= 0 || a.height <= 0) return;
    int iw = 0, ih = 0;
    std::basic_string<std::uint32_t> px;
    if (!GetIconPixels(g_tray.icon.icon, &iw, &ih, &px) || iw <= 0 || ih <= 0) return;
    // The icon scaled to the tray's size, premultiplied ARGB as the icon holds it.
    cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                               CAIRO_FORMAT_ARGB32, iw, ih, iw * 4);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.width, a.height);
    cairo_t* cr = cairo_create(dst);
    const double scale = std::min(static_cast<double>(a.width) / iw, static_cast<double>(a.height) / ih);
    cairo_translate(cr, (a.width - iw * scale) / 2, (a.height - ih * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(dst));
    const int stride = cairo_image_surface_get_stride(dst) / 4;
    const bool argb = a.depth == 32;
    if (!argb) {
        // No alpha in the tray's visual: the background shows where the icon is clear.
        std::vector<XRectangle> solid;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                std::uint32_t& p = data[y * stride + x];
                const std::uint32_t al = p >> 24;
                if (al >= 0x80) {
                    solid.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y), 1, 1});
                    auto un = [al](std::uint32_t c) { return std::min<std::uint32_t>(255, c * 255 / al); };
                    p = 0xFF000000u | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
                }
            }
        if (d.haveShape)
            XShapeCombineRectangles(d.dpy, d.trayIcon, ShapeBounding, 0, 0, solid.data(),
                                    static_cast<int>(solid.size()), ShapeSet, Unsorted);
    }
    XImage* img = XCreateImage(d.dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(data), static_cast<unsigned>(a.width),
                               static_cast<unsigned>(a.height), 32, stride * 4);
    if (img) {
        GC gc = XCreateGC(d.dpy, d.trayIcon, 0, nullptr);
        XPutImage(d.dpy, d.trayIcon, gc, img, 0, 0, 0, 0, static_cast<unsigned>(a.width),
                  static_cast<unsigned>(a.height));
        XFreeGC(d.dpy, gc);
        img->data = nullptr;
        XDestroyImage(img);
    }
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
}

Visual* TrayVisual(Display& d, Window manager, int* depth) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Visual* visual = nullptr;
    if (XGetWindowProperty(d.dpy, manager, d.atoms.trayVisual, 0, 1, False, XA_VISUALID, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1) {
        VisualID id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
        if (d.argbVisual && XVisualIDFromVisual(d.argbVisual) == id) {
            visual = d.argbVisual;
            *depth = 32;
        }
    }
    if (data) XFree(data);
    return visual;
}

}  // namespace

void Display::SyncTray() {
    std::vector<TrayIcon> icons = TrayIcons();
    const bool want = !icons.empty();
    if (want) {
        g_tray.icon = icons.front();
        g_tray.have = true;
    } else {
        g_tray.have = false;
    }
    const Window manager = XGetSelectionOwner(dpy, atoms.trayS0);
    if (trayIcon && (!want || manager != trayManager)) {
        XDestroyWindow(dpy, trayIcon);
        trayIcon = 0;
    }
    trayManager = manager;
    if (!want || !manager) return;
    if (!trayIcon) {
        int iconDepth = DefaultDepth(dpy, screen);
        Visual* visual = TrayVisual(*this, manager, &iconDepth);
        XSetWindowAttributes wa{};
        wa.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask | EnterWindowMask;
        unsigned long mask = CWEventMask;
        if (visual) {
            wa.colormap = argbColormap;
            wa.border_pixel = 0;
            wa.background_pixel = 0;
            mask |= CWColormap | CWBorderPixel | CWBackPixel;
        } else {
            wa.background_pixmap = ParentRelative;
            mask |= CWBackPixmap;
            visual = CopyFromParent;
            iconDepth = CopyFromParent;
        }
        trayIcon = XCreateWindow(dpy, root, 0, 0, kIconSide, kIconSide, 0, iconDepth, InputOutput, visual, mask, &wa);
        long info[2] = {0, 1};  // XEmbed version 0, mapped
        XChangeProperty(dpy, trayIcon, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(info), 2);
        XClassHint hint{const_cast<char*>("kelo"), const_cast<char*>("kelo")};
        XSetClassHint(dpy, trayIcon, &hint);
        g_tray.side = 0;
        AskSide(*this, kIconSide);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = manager;
        e.xclient.message_type = atoms.trayOpcode;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(lastTime);
        e.xclient.data.l[1] = kDockRequest;
        e.xclient.data.l[2] = static_cast<long>(trayIcon);
        XSendEvent(dpy, manager, False, NoEventMask, &e);
    }
    // The tip, which trays show on hover.
    std::string tip = ToUtf8(g_tray.icon.tip);
    XChangeProperty(dpy, trayIcon, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
    DrawTray(*this);
}

namespace {
// The callback message; what the icon opens (its menu) opens where the pointer is
// (GetCursorPos asks the server).
void PostClick(Display& d, const XButtonEvent&, UINT msg) {
    const TrayIcon icon = g_tray.icon;
    d.actions.push_back([icon, msg] { ClickTrayIcon(icon.hwnd, icon.id, msg); });
}
}  // namespace

bool Display::HandleTrayEvent(XEvent& ev) {
    auto Click = [this](const XButtonEvent& b, UINT msg) { PostClick(*this, b, msg); };
    if (ev.type == ClientMessage && ev.xclient.window == root && ev.xclient.message_type == atoms.manager &&
        static_cast<Atom>(ev.xclient.data.l[1]) == atoms.trayS0) {
        SyncTray();  // a tray started: dock into it
        return true;
    }
    if (!trayIcon || ev.xany.window != trayIcon) return false;
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.count == 0) DrawTray(*this);
        break;
    case ConfigureNotify:
        // A tray gives its height (or a vertical one its width): the icon asks to be
        // as wide (high), and draws at the size it has.
        if (ev.xconfigure.width > 0 && ev.xconfigure.height > 0)
            AskSide(*this, std::max(ev.xconfigure.width, ev.xconfigure.height));
        DrawTray(*this);
        break;
    case ButtonPress: {
        lastTime = ev.xbutton.time;
        const unsigned b = ev.xbutton.button;
        if (b != Button1 && b != Button3) break;
        const bool dbl = b == g_tray.lastButton && ev.xbutton.time - g_tray.lastPress <= GetDoubleClickTime();
        g_tray.lastButton = dbl ? 0 : b;
        g_tray.lastPress = ev.xbutton.time;
        const UINT msg = b == Button1 ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                                      : (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
        Click(ev.xbutton, msg);
        break;
    }
    case ButtonRelease: {
        lastTime = ev.xbutton.time;
        const unsigned b = ev.xbutton.button;
        if (b != Button1 && b != Button3) break;
        Click(ev.xbutton, b == Button1 ? WM_LBUTTONUP : WM_RBUTTONUP);
        break;
    }
    case DestroyNotify:
        trayIcon = 0;
        break;
    default: break;
    }
    return true;
}

}  // namespace x11
}  // namespace win
