// The X11 backend against a virtual X server of the test's own, seen from a second
// X client as another program on the desktop would see it: the CLIPBOARD selection
// both ways, hot-key grabs and the Alt-alone watch, a window placed, drawn, typed
// into and clicked, monitors and work areas, and X errors that end nothing.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/x11/input_method.h"
#include "platform/win32/backend/x11/locale_modifiers.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/error.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/monitors.h"
#include "platform/win32/shell.h"
#include "platform/win32/tray.h"
#include "tests/support/child_process.h"
#include "tests/support/input_method_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_image_png.h"
#include "tests/support/x_tray_host.h"
#include "tests/support/xvfb.h"

using namespace win;

namespace {

using Clock = std::chrono::steady_clock;

using kelo_test::WaitFor;

std::vector<MSG> g_seen;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterTestClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"X11TestWnd";
    RegisterClassExW(&wc);
    registered = true;
}

HWND MakeWindow(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = WS_EX_TOOLWINDOW) {
    RegisterTestClass();
    return CreateWindowExW(exStyle, L"X11TestWnd", L"测试", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

// Pumps this thread's messages until the condition holds (bounded).
bool PumpUntil(const std::function<bool()>& condition) {
    return WaitFor([&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        return condition();
    });
}

size_t CountSeen(UINT message, WPARAM wParam) {
    size_t n = 0;
    for (auto& m : g_seen)
        if (m.message == message && m.wParam == wParam) ++n;
    return n;
}

// The characters the windows were given, in order.
std::wstring TypedChars() {
    std::wstring typed;
    for (auto& m : g_seen)
        if (m.message == WM_CHAR) typed.push_back(static_cast<wchar_t>(m.wParam));
    return typed;
}

int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return kelo_test::RunProgram(all);
}

// Types "nihao" and a space until the window is given 你好. The method loads its
// dictionaries after it takes connections (and one that came back loads them
// again): until it has, "nihao" stays letters, and it is typed again.
bool TypeUntilComposed() {
    g_seen.clear();
    std::wstring typed;
    auto composed = [&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        typed = TypedChars();
        return typed.find(L"你好") != std::wstring::npos;
    };
    return WaitFor([&] {
        Xdotool({"type", "--delay", "60", "nihao"});
        Xdotool({"key", "--delay", "60", "space"});
        return WaitFor(composed, 3);
    });
}

class X11BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        peer = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(peer, nullptr);
        root = DefaultRootWindow(peer);
        peerWin = XCreateSimpleWindow(peer, root, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(peer, peerWin, PropertyChangeMask);
        display = x11::OpenBackend();
        ASSERT_NE(display, nullptr);
        backend::Install(display);
    }
    void TearDown() override {
        for (HWND h : made) DestroyWindow(h);
        if (display) {
            display->Close();
            backend::Install(nullptr);
            delete display;
            display = nullptr;
        }
        modifiers_.reset();
        if (peer) XCloseDisplay(peer);
    }
    HWND Window(int x, int y, int w, int h) {
        HWND hwnd = MakeWindow(x, y, w, h);
        made.push_back(hwnd);
        return hwnd;
    }
    // The display opened again as kelo opens it (its input method late), and a
    // window of ours that has the keyboard.
    // XMODIFIERS, when given, is set while no display thread runs: the display
    // reads it whenever the servers on the root change.
    void ReopenWithALateInputMethodAndAWindowWithTheKeyboard(const char* modifiers = nullptr) {
        display->Close();
        backend::Install(nullptr);
        delete display;
        display = nullptr;
        if (modifiers != nullptr) modifiers_.emplace("XMODIFIERS", modifiers);
        display = x11::OpenBackend(backend::InputMethodOpen::kWhenIdle);
        ASSERT_NE(display, nullptr);
        backend::Install(display);
        HWND hwnd = Window(100, 120, 200, 50);
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        ASSERT_TRUE(PumpUntil([&] {
            ::Window f = 0;
            int revert;
            XGetInputFocus(peer, &f, &revert);
            const ::Window xw = kelo_test::FindTopLevelByClass(peer, root, "X11TestWnd", true);
            return xw != 0 && f == xw;
        }));
    }
    // Our windows and the display end (while the test's servers still run).
    void EndDisplay() {
        for (HWND h : made) DestroyWindow(h);
        made.clear();
        display->Close();
        backend::Install(nullptr);
        delete display;
        display = nullptr;
    }
    Atom A(const char* name) { return XInternAtom(peer, name, False); }

    // What the clipboard's owner answers for a target, as the peer receives it
    // (INCR pieces put together); false when it refuses.
    bool Request(Atom target, std::string* bytes, Atom* type) {
        const Atom prop = A("PEER_SEL");
        XEvent stale;
        while (XCheckTypedWindowEvent(peer, peerWin, PropertyNotify, &stale)) {
        }
        XConvertSelection(peer, A("CLIPBOARD"), target, prop, peerWin, CurrentTime);
        XFlush(peer);
        XEvent ev;
        if (!WaitFor([&] { return XCheckTypedWindowEvent(peer, peerWin, SelectionNotify, &ev); })) return false;
        if (ev.xselection.property == None) return false;
        // Changes queued so far came before the answer (an INCR property being set).
        while (XCheckTypedWindowEvent(peer, peerWin, PropertyNotify, &stale)) {
        }
        auto read = [&](std::string* out, Atom* t) {
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(peer, peerWin, prop, 0, 1 << 24, True, AnyPropertyType, t, &format, &count, &after,
                               &data);
            const size_t unit = format == 32 ? sizeof(long) : format / 8;
            if (data) out->assign(reinterpret_cast<char*>(data), count * unit);
            if (data) XFree(data);
        };
        std::string first;
        read(&first, type);
        if (*type != A("INCR")) {
            *bytes = first;
            return true;
        }
        bytes->clear();
        for (;;) {
            XEvent pe;
            if (!WaitFor([&] {
                    return XCheckTypedWindowEvent(peer, peerWin, PropertyNotify, &pe) &&
                           pe.xproperty.state == PropertyNewValue && pe.xproperty.atom == prop;
                }))
                return false;
            std::string piece;
            read(&piece, type);
            if (piece.empty()) return true;
            *bytes += piece;
        }
    }

    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    Display* peer = nullptr;
    ::Window root = 0, peerWin = 0;
    backend::Backend* display = nullptr;
    std::vector<HWND> made;
    std::optional<kelo_test::ScopedEnv> modifiers_;

    // Two of the program's windows, "first" and "second", the first active and
    // holding the keyboard.
    void TwoWindowsTheFirstActive(HWND* a, HWND* b, ::Window* xa, ::Window* xb);
    // Another program's grey window at 400, 300, named "other", listening for the
    // events of mask, once it is shown; 0 when it never was.
    ::Window OtherProgramsWindow(long mask = NoEventMask) {
        ::Window other = XCreateSimpleWindow(peer, root, 400, 300, 200, 100, 0, 0, 0x808080);
        XStoreName(peer, other, "other");
        XSelectInput(peer, other, mask);
        XMapWindow(peer, other);
        XSync(peer, False);
        const bool shown = WaitFor([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(peer, other, &a) && a.map_state == IsViewable;
        });
        return shown ? other : 0;
    }
};

// A selection owner's answer: the property holding the data, or None for a refusal.
void Answer(Display* peer, const XSelectionRequestEvent& r, Atom property) {
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    answer.property = property;
    XSendEvent(peer, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(peer);
}

void CopyText(const std::wstring& text) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, mem), nullptr);
    CloseClipboard();
}

TEST_F(X11BackendTest, CopiedTextIsTheClipboardSelectionInEveryTextTargetAndNothingElse) {
    CopyText(L"答案 3 é");
    std::string bytes;
    Atom type;
    ASSERT_TRUE(Request(A("UTF8_STRING"), &bytes, &type));
    EXPECT_EQ(bytes, "答案 3 é");
    EXPECT_EQ(type, A("UTF8_STRING"));
    ASSERT_TRUE(Request(A("TEXT"), &bytes, &type));
    EXPECT_EQ(bytes, "答案 3 é");
    ASSERT_TRUE(Request(XA_STRING, &bytes, &type));
    EXPECT_EQ(bytes, "?? 3 \xE9");  // Latin-1: what it cannot hold is "?"
    ASSERT_TRUE(Request(A("TARGETS"), &bytes, &type));
    const Atom* targets = reinterpret_cast<const Atom*>(bytes.data());
    std::vector<Atom> list(targets, targets + bytes.size() / sizeof(long));
    EXPECT_NE(std::find(list.begin(), list.end(), A("UTF8_STRING")), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), XA_STRING), list.end());
    // A target it does not have is refused, not answered with something else.
    EXPECT_FALSE(Request(A("image/png"), &bytes, &type));

    // A text larger than one request goes in INCR pieces and arrives whole.
    std::wstring big(700000, L'x');
    big += L"末";
    CopyText(big);
    ASSERT_TRUE(Request(A("UTF8_STRING"), &bytes, &type));
    EXPECT_EQ(bytes.size(), 700000u + 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "末");

    // The program reads its own copy back without asking the server.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const wchar_t* got = static_cast<const wchar_t*>(GetClipboardData(CF_UNICODETEXT));
    EXPECT_EQ(got ? std::wcslen(got) : 0u, big.size());
    CloseClipboard();
}

TEST_F(X11BackendTest, AnotherOwnersTextIsReadAsUtf8WithBadBytesReplaced) {
    XSetSelectionOwner(peer, A("CLIPBOARD"), peerWin, CurrentTime);
    XSync(peer, False);
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        while (!stop) {
            XEvent ev;
            if (!XCheckTypedWindowEvent(peer, peerWin, SelectionRequest, &ev)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XSelectionRequestEvent& r = ev.xselectionrequest;
            Atom property = None;
            if (r.target == A("UTF8_STRING")) {
                const char text[] = "1+2 \xFF中";
                XChangeProperty(peer, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text), sizeof text - 1);
                property = r.property;
            }
            Answer(peer, r, property);
        }
    });
    ASSERT_TRUE(OpenClipboard(nullptr));
    const wchar_t* got = static_cast<const wchar_t*>(GetClipboardData(CF_UNICODETEXT));
    EXPECT_STREQ(got, L"1+2 \xFFFD中");
    CloseClipboard();
    stop = true;
    owner.join();
}

TEST_F(X11BackendTest, AComboAnotherProgramGrabbedIsRefusedAndAFreeOneFiresWithNumLockOn) {
    HWND hwnd = Window(10, 10, 50, 20);
    KeyCode q = XKeysymToKeycode(peer, XStringToKeysym("q"));
    XGrabKey(peer, q, ControlMask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(peer, False);
    EXPECT_FALSE(RegisterHotKey(hwnd, 1, MOD_CONTROL, 'Q'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    ASSERT_TRUE(RegisterHotKey(hwnd, 2, MOD_CONTROL | MOD_SHIFT, 'Q'));
    ASSERT_EQ(Xdotool({"key", "Num_Lock", "ctrl+shift+q", "Num_Lock"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountSeen(WM_HOTKEY, 2) == 1; }));
    // Released, the peer may take it.
    EXPECT_TRUE(UnregisterHotKey(hwnd, 2));
    KeyCode code = q;
    XGrabKey(peer, code, ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(peer, False);
    EXPECT_TRUE(RegisterHotKey(hwnd, 3, MOD_CONTROL, 'X'));
}

TEST_F(X11BackendTest, AltAloneIsOneHotKeyPerPressAndReleaseAndChordsAreNone) {
    HWND hwnd = Window(10, 10, 50, 20);
    ASSERT_TRUE(RegisterHotKey(hwnd, 10001, MOD_ALT, 0));
    ASSERT_EQ(Xdotool({"key", "alt"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountSeen(WM_HOTKEY, 10001) == 1; }));
    ASSERT_EQ(Xdotool({"key", "alt+Tab", "alt+x", "ctrl+alt"}), 0);
    ASSERT_EQ(Xdotool({"keydown", "alt", "click", "1", "keyup", "alt"}), 0);
    ASSERT_EQ(Xdotool({"key", "alt"}), 0);
    // Only the lone press after the chords counts.
    EXPECT_TRUE(PumpUntil([&] { return CountSeen(WM_HOTKEY, 10001) >= 2; }));
    EXPECT_EQ(CountSeen(WM_HOTKEY, 10001), 2u);
}

::Window FindByName(Display* dpy, ::Window root, const char* cls) {
    return kelo_test::FindTopLevelByClass(dpy, root, cls, true);
}

unsigned long PixelAt(Display* dpy, ::Window root, int x, int y) {
    XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// Binds a keycode that has no symbols to sym for the rest of the display's life, so
// that typing it needs no keymap change. xdotool maps a character outside the keymap
// to a spare key only while it types it and then maps it back: a program that reads
// the key after the change back looks it up in the keymap of that later moment and
// finds nothing there, however correct it is.
bool BindSpareKey(Display* dpy, KeySym sym) {
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (map == nullptr) return false;
    int spare = 0;
    for (int code = hi; code >= lo && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i) empty = empty && map[(code - lo) * per + i] == NoSymbol;
        if (empty) spare = code;
    }
    XFree(map);
    if (spare == 0) return false;
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(dpy, spare, 2, syms, 1);
    XSync(dpy, False);
    return true;
}

TEST_F(X11BackendTest, AWindowShowsWherePlacedDrawnAndTakesTypingAndClicks) {
    HWND hwnd = Window(100, 120, 200, 50);
    HDC dc = GetDC(hwnd);
    RECT all{0, 0, 200, 50};
    HBRUSH red = CreateSolidBrush(RGB(220, 30, 40));
    FillRect(dc, &all, red);
    ReleaseDC(hwnd, dc);
    DeleteObject(red);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    ::Window xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = FindByName(peer, root, "X11TestWnd")) != 0; }));
    ::Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(peer, xw, root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 150, 140) == 0xDC1E28; }));
    EXPECT_TRUE(WaitFor([&] {
        ::Window f;
        int revert;
        XGetInputFocus(peer, &f, &revert);
        return f == xw;
    }));

    // Typed text arrives as characters, one per character, also outside the
    // language's keys (the key of 中 is bound before, see BindSpareKey).
    ASSERT_TRUE(BindSpareKey(peer, 0x1004e2d));
    ASSERT_EQ(Xdotool({"type", "--delay", "20", "a+中"}), 0);
    std::wstring typed;
    EXPECT_TRUE(PumpUntil([&] {
        typed = TypedChars();
        return typed == L"a+中";
    })) << typed.size();
    EXPECT_GE(CountSeen(WM_KEYDOWN, 'A'), 1u);
    ASSERT_EQ(Xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountSeen(WM_KEYDOWN, VK_RETURN) == 1 && CountSeen(WM_CHAR, 13) == 1; }));

    // A click lands at its client point.
    ASSERT_EQ(Xdotool({"mousemove", "150", "140", "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.message == WM_LBUTTONUP) return true;
        return false;
    }));
    bool down = false;
    for (auto& m : g_seen)
        if (m.message == WM_LBUTTONDOWN) down = LOWORD(m.lParam) == 50 && HIWORD(m.lParam) == 20;
    EXPECT_TRUE(down);

    // Hidden, it is unmapped.
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return FindByName(peer, root, "X11TestWnd") == 0; }));
}

// Opened late (as kelo opens it), the input method composes for the window that
// has the keyboard from the first keys typed once it shows.
TEST_F(X11BackendTest, AnInputMethodOpenedLateComposesTheFirstTypingAfterTheWindowShows) {
    if (!kelo_test::InputMethodServer::Installed())
        GTEST_SKIP() << "fcitx5 and dbus-daemon (tools/install-deps) are not installed";
    kelo_test::InputMethodServer method(home, peer);
    ASSERT_TRUE(method.Ready());
    ASSERT_NO_FATAL_FAILURE(ReopenWithALateInputMethodAndAWindowWithTheKeyboard());
    EXPECT_TRUE(TypeUntilComposed());
    // The window, its context and the display end while the method still runs.
    EndDisplay();
}

// The method starts after the program, which typed without it: from then on
// it composes.
TEST_F(X11BackendTest, AnInputMethodStartedAfterTheProgramComposes) {
    if (!kelo_test::InputMethodServer::Installed())
        GTEST_SKIP() << "fcitx5 and dbus-daemon (tools/install-deps) are not installed";
    ASSERT_NO_FATAL_FAILURE(ReopenWithALateInputMethodAndAWindowWithTheKeyboard("@im=fcitx"));
    g_seen.clear();
    ASSERT_EQ(Xdotool({"type", "--delay", "30", "ab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return TypedChars() == L"ab"; }));
    kelo_test::InputMethodServer method(home, peer);
    ASSERT_TRUE(method.Ready());
    EXPECT_TRUE(TypeUntilComposed());
}

// The method's server goes away under the program and another takes over
// (`fcitx5 -r`), then it stops for good: the contexts of the one gone are let go
// (never used again: typing, the candidates' place, the window's end), typing
// goes on without it, and the one that took over composes.
TEST_F(X11BackendTest, AnInputMethodThatGoesIsLetGoAndOneThatComesComposes) {
    if (!kelo_test::InputMethodServer::Installed())
        GTEST_SKIP() << "fcitx5 and dbus-daemon (tools/install-deps) are not installed";
    kelo_test::InputMethodServer method(home, peer);
    ASSERT_TRUE(method.Ready());
    ASSERT_NO_FATAL_FAILURE(ReopenWithALateInputMethodAndAWindowWithTheKeyboard());
    ASSERT_TRUE(TypeUntilComposed());

    ASSERT_TRUE(method.Replace());
    EXPECT_TRUE(TypeUntilComposed()) << "the method that took over does not compose";

    method.Stop();
    g_seen.clear();
    // Letters as they are, once the program has seen the method go (until then a
    // key may wait on it and come back as it is).
    std::wstring typed;
    EXPECT_TRUE(WaitFor([&] {
        Xdotool({"type", "--delay", "30", "abc"});
        return WaitFor(
            [&] {
                MSG m;
                while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessageW(&m);
                }
                return (typed = TypedChars()).find(L"abc") != std::wstring::npos;
            },
            3);
    })) << typed.size();
    EndDisplay();
}

namespace {

// An input method server that names itself and answers what a client asks before
// it connects (its locales, its transport), then never answers the connection.
class MuteInputMethodServer {
public:
    explicit MuteInputMethodServer(const std::string& displayName) {
        dpy_ = XOpenDisplay(displayName.c_str());
        if (!dpy_) return;
        const ::Window root = DefaultRootWindow(dpy_);
        owner_ = XCreateSimpleWindow(dpy_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom server = XInternAtom(dpy_, "@server=mute", False);
        XSetSelectionOwner(dpy_, server, owner_, CurrentTime);
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "XIM_SERVERS", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&server), 1);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Serve(); });
    }
    ~MuteInputMethodServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool Started() const { return dpy_ != nullptr; }
    bool AskedToConnect() const { return asked_; }

private:
    void Serve() {
        const Atom locales = XInternAtom(dpy_, "LOCALES", False), transport = XInternAtom(dpy_, "TRANSPORT", False),
                   connect = XInternAtom(dpy_, "_XIM_XCONNECT", False);
        while (!stop_) {
            if (XPending(dpy_) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == connect) asked_ = true;
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& q = e.xselectionrequest;
            const char* value = q.target == locales ? "@locale=C,C.UTF-8,en_US.UTF-8"
                                : q.target == transport ? "@transport=X/"
                                                        : nullptr;
            XEvent n{};
            n.xselection.type = SelectionNotify;
            n.xselection.requestor = q.requestor;
            n.xselection.selection = q.selection;
            n.xselection.target = q.target;
            n.xselection.time = q.time;
            n.xselection.property = 0;
            if (value) {
                XChangeProperty(dpy_, q.requestor, q.property, q.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(value), static_cast<int>(std::strlen(value)));
                n.xselection.property = q.property;
            }
            XSendEvent(dpy_, q.requestor, False, 0, &n);
            XFlush(dpy_);
        }
    }

    ::Display* dpy_ = nullptr;
    ::Window owner_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false}, asked_{false};
};

}  // namespace

// An input method server that stops answering (fcitx5 has been seen to, in the
// middle of an open, under load): typing goes on without it, and the display
// still ends.
TEST_F(X11BackendTest, AnInputMethodThatNeverAnswersHoldsUpNeitherTypingNorTheEnd) {
    MuteInputMethodServer mute(DisplayString(peer));
    ASSERT_TRUE(mute.Started());
    ASSERT_NO_FATAL_FAILURE(ReopenWithALateInputMethodAndAWindowWithTheKeyboard("@im=mute"));
    g_seen.clear();
    ASSERT_EQ(Xdotool({"type", "--delay", "30", "abc"}), 0);
    EXPECT_TRUE(WaitFor([&] { return mute.AskedToConnect(); }));
    std::wstring typed;
    EXPECT_TRUE(PumpUntil([&] {
        typed = TypedChars();
        return typed == L"abc";
    })) << typed.size();
    // Typed again while the method is tried again: in order, none lost.
    g_seen.clear();
    ASSERT_EQ(Xdotool({"type", "--delay", "30", "de"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountSeen(WM_CHAR, 'd') == 1 && CountSeen(WM_CHAR, 'e') == 1; }));

    // The display ends, the method's thread still waiting for its server.
    for (HWND h : made) DestroyWindow(h);
    made.clear();
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        display->Close();
        closed = true;
    });
    const bool ended = WaitFor([&] { return closed.load(); }, 10);
    EXPECT_TRUE(ended) << "the display's end waits for the input method";
    if (!ended) {
        closer.detach();
        display = nullptr;  // left to the process's end
        return;
    }
    closer.join();
    backend::Install(nullptr);
    delete display;
    display = nullptr;
}

// The locale's modifiers are one set for the whole process, read by every open
// as it starts. An open held up by a server that never answers still counts as
// reading them: an open that needs another set goes without, at once. Once the
// held-up open's connection breaks, its thread stops for good and the set can
// change again. The locale's own method asks no server, even one that is named.
TEST_F(X11BackendTest, AnOpenHeldUpByItsServerKeepsTheModifiersItReadsUntilItsConnectionBreaks) {
    EndDisplay();  // no display of ours opens a method beside the test's
    MuteInputMethodServer mute(DisplayString(peer));
    ASSERT_TRUE(mute.Started());
    modifiers_.emplace("XMODIFIERS", "@im=mute");
    ::Display* local = XOpenDisplay(DisplayString(peer));
    ASSERT_NE(local, nullptr);
    // Bounded: an open that asked the mute server would wait for it for good.
    struct Try {
        std::atomic<int> done{0};  // 1 opened, 2 not, 3 not: held up
    };
    auto openLocal = [&] {
        auto t = std::make_shared<Try>();
        std::thread([t, local] {
            bool heldUp = false;
            XIM im = x11::OpenInputMethodWith(local, x11::kLocalMethodModifiers, &heldUp);
            if (im) XCloseIM(im);
            t->done = im ? 1 : heldUp ? 3 : 2;
        }).detach();
        EXPECT_TRUE(WaitFor([&] { return t->done.load() != 0; }, 5)) << "the local open waits on a server";
        return t->done.load();
    };
    // (An open held up in an earlier test may still be on its way to its end.)
    EXPECT_TRUE(WaitFor([&] { return openLocal() == 1; }));
    EXPECT_FALSE(mute.AskedToConnect());

    ::Display* connection = XOpenDisplay(DisplayString(peer));
    ASSERT_NE(connection, nullptr);
    const int fd = ConnectionNumber(connection);
    auto method = std::make_unique<x11::InputMethod>(connection, [] {});
    ASSERT_TRUE(WaitFor([&] { return mute.AskedToConnect(); }));
    EXPECT_EQ(openLocal(), 3);

    shutdown(fd, SHUT_RDWR);
    EXPECT_TRUE(WaitFor([&] { return openLocal() == 1; })) << "the broken open still holds the modifiers";
    method.reset();
    XCloseDisplay(local);
}

TEST_F(X11BackendTest, MonitorsAndTheDesktopsWorkAreaAreTheLayersAndAChangeIsAnnounced) {
    HWND hwnd = Window(10, 10, 50, 20);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    EXPECT_EQ(mi.rcMonitor.right, 1280);
    EXPECT_EQ(mi.rcMonitor.bottom, 800);
    EXPECT_EQ(mi.rcWork.bottom, 800);  // no desktop: no work area of its own
    long area[4] = {0, 0, 1280, 760};  // a panel of 40 at the bottom
    XChangeProperty(peer, root, A("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XFlush(peer);
    EXPECT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.message == WM_DISPLAYCHANGE && m.hwnd == hwnd) return true;
        return false;
    }));
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    EXPECT_EQ(mi.rcWork.bottom, 760);
}

TEST_F(X11BackendTest, AnXErrorEndsNothing) {
    HWND first = Window(20, 20, 60, 30);
    ::Window xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = FindByName(peer, root, "X11TestWnd")) != 0; }));
    // Another client destroys the window under the backend; its next changes fail.
    XDestroyWindow(peer, xw);
    XSync(peer, False);
    MoveWindow(first, 30, 30, 70, 40, TRUE);
    ShowWindow(first, SW_HIDE);
    ShowWindow(first, SW_SHOWNOACTIVATE);
    // The backend still shows what comes next.
    HWND second = Window(300, 300, 40, 40);
    ASSERT_TRUE(PumpUntil([&] {
        ::Window w = FindByName(peer, root, "X11TestWnd");
        XWindowAttributes a;
        return w && XGetWindowAttributes(peer, w, &a) && a.x == 300;
    }));
    EXPECT_TRUE(IsWindow(second));
}

TEST_F(X11BackendTest, TheTrayIconDocksDrawsTakesClicksAndDocksAgainWhenTheTrayRestarts) {
    HWND hwnd = Window(10, 10, 50, 20);
    std::vector<std::uint32_t> green(16 * 16, 0xFF20C040u);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 128;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = 1127;
    nid.hIcon = CreateIconFromPixels(16, 16, green.data());
    std::wcscpy(nid.szTip, L"柯洛");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));

    // The tray starts after the icon was added: the icon docks into it.
    ::Window manager = kelo_test::StartTestTray(peer);
    ::Window icon = kelo_test::WaitForDockRequest(peer, manager);
    ASSERT_NE(icon, 0u);
    ::Window embedder = XCreateSimpleWindow(peer, root, 500, 10, 24, 24, 0, 0, 0xFFFFFF);
    XMapWindow(peer, embedder);
    XReparentWindow(peer, icon, embedder, 0, 0);
    XResizeWindow(peer, icon, 24, 24);
    XMapWindow(peer, icon);
    XSync(peer, False);
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 512, 22) == 0x20C040; }));
    // The tip is the icon window's name.
    XTextProperty tp{};
    EXPECT_TRUE(XGetTextProperty(peer, icon, &tp, XInternAtom(peer, "_NET_WM_NAME", False)));
    if (tp.value) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(tp.value), tp.nitems), "柯洛");
        XFree(tp.value);
    }

    // A click is the callback message with the button's message.
    ASSERT_EQ(Xdotool({"mousemove", "512", "22", "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.message == 1127 && m.wParam == 128 && m.lParam == static_cast<LPARAM>(WM_LBUTTONDOWN)) return true;
        return false;
    }));

    // The tray restarts: the icon docks into the new one.
    XDestroyWindow(peer, embedder);
    XDestroyWindow(peer, manager);
    XSync(peer, False);
    ::Window again = kelo_test::StartTestTray(peer);
    EXPECT_NE(kelo_test::WaitForDockRequest(peer, again), 0u);

    // Gone, the icon cannot be changed.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    DestroyIcon(nid.hIcon);
}

TEST_F(X11BackendTest, OnExitTheCopiedTextIsHandedToTheClipboardManager) {
    CopyText(L"3");
    // The peer is the desktop's clipboard manager: asked to save, it fetches the text.
    ::Window manager = XCreateSimpleWindow(peer, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(peer, A("CLIPBOARD_MANAGER"), manager, CurrentTime);
    XSync(peer, False);
    std::string saved;
    std::thread serve([&] {
        XEvent ev;
        if (!WaitFor([&] { return XCheckTypedWindowEvent(peer, manager, SelectionRequest, &ev); })) return;
        XSelectionRequestEvent r = ev.xselectionrequest;
        Atom type;
        const bool got = r.target == A("SAVE_TARGETS") && Request(A("UTF8_STRING"), &saved, &type);
        Answer(peer, r, got ? r.property : None);
    });
    display->Close();
    serve.join();
    EXPECT_EQ(saved, "3");
}

TEST_F(X11BackendTest, WithoutACompositorALayeredWindowShowsItsSolidPixelsOnly) {
    RegisterTestClass();
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"X11TestWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, nullptr, nullptr);
    made.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, 0, &bits, nullptr, 0);
    SelectObject(mem, bmp);
    // Left half solid red; right half a faint shadow (premultiplied).
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) px[y * 40 + x] = x < 20 ? 0xFFDC1E28u : 0x20000000u;
    POINT at{200, 200}, src{0, 0};
    SIZE size{40, 40};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, &at, &size, mem, &src, 0, &blend, ULW_ALPHA));
    ::Window xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = FindByName(peer, root, "X11TestWnd")) != 0; }));
    // Not a black box: the clear half lets the desktop through.
    XSetWindowBackground(peer, root, 0x3B6EA5);
    XClearWindow(peer, root);
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 205, 220) == 0xDC1E28; }));
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 235, 220) == 0x3B6EA5; }));
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(peer, xw, ShapeBounding, &count, &ordering);
    int right = 0;
    for (int i = 0; i < count; ++i) right = std::max(right, rects[i].x + rects[i].width);
    if (rects) XFree(rects);
    EXPECT_EQ(right, 20);
    DeleteDC(mem);
    DeleteObject(bmp);
}

}  // namespace

namespace {

::Window FocusOf(Display* dpy) {
    ::Window f = 0;
    int revert = 0;
    XGetInputFocus(dpy, &f, &revert);
    return f;
}

// The X window of ours with that title, at any depth (a window manager frames
// the windows it manages).
::Window FindByTitle(Display* dpy, ::Window under, const std::string& title) {
    ::Window r, p, *children = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    if (!XQueryTree(dpy, under, &r, &p, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(dpy, children[i], &name) && name && title == name && XGetWindowAttributes(dpy, children[i], &a) &&
            a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
        if (!found) found = FindByTitle(dpy, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// A second start brings the running program's window forward while another
// program has the keyboard, long after the last X event the program saw: under a
// window manager the window takes the keyboard all the same, a popup as a managed
// window.
TEST_F(X11BackendTest, AWindowBroughtForwardTakesTheKeyboardFromAnotherProgramUnderAWindowManager) {
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    struct Case {
        const char* title;
        DWORD style, exStyle;
    } cases[] = {{"popup", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW},
                 {"managed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RegisterTestClass();
        std::wstring title(c.title, c.title + std::strlen(c.title));
        HWND hwnd = CreateWindowExW(c.exStyle, L"X11TestWnd", title.c_str(), c.style, 100, 100, 200, 60, nullptr,
                                    nullptr, nullptr, nullptr);
        made.push_back(hwnd);
        HDC dc = GetDC(hwnd);
        RECT all{0, 0, 200, 60};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(hwnd, dc);
        SetForegroundWindow(hwnd);
        ::Window ours = 0;
        ASSERT_TRUE(PumpUntil([&] { return (ours = FindByTitle(peer, root, c.title)) != 0; }));
        ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == ours; }));
        // Typed into: the last X event the program sees.
        g_seen.clear();
        ASSERT_EQ(Xdotool({"key", "a"}), 0);
        ASSERT_TRUE(PumpUntil([&] { return CountSeen(WM_CHAR, 'a') == 1; }));

        // Another program takes the keyboard, a while later.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const ::Window other = OtherProgramsWindow();
        ASSERT_NE(other, 0u);
        XSetInputFocus(peer, other, RevertToParent, CurrentTime);
        XSync(peer, False);
        ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == other && GetActiveWindow() != hwnd; }));

        // The second start's request: the window comes forward with the keyboard.
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        EXPECT_TRUE(PumpUntil([&] { return FocusOf(peer) == ours; })) << std::hex << FocusOf(peer);
        XDestroyWindow(peer, other);
        DestroyWindow(hwnd);
        made.pop_back();
        XSync(peer, False);
    }
}

void X11BackendTest::TwoWindowsTheFirstActive(HWND* a, HWND* b, ::Window* xa, ::Window* xb) {
    RegisterTestClass();
    *a = CreateWindowExW(WS_EX_TOOLWINDOW, L"X11TestWnd", L"first", WS_POPUP | WS_VISIBLE, 50, 50, 120, 40, nullptr,
                         nullptr, nullptr, nullptr);
    *b = CreateWindowExW(WS_EX_TOOLWINDOW, L"X11TestWnd", L"second", WS_POPUP | WS_VISIBLE, 250, 50, 120, 40, nullptr,
                         nullptr, nullptr, nullptr);
    made.push_back(*a);
    made.push_back(*b);
    SetForegroundWindow(*a);
    ASSERT_TRUE(PumpUntil([&] {
        return (*xa = FindByTitle(peer, root, "first")) != 0 && (*xb = FindByTitle(peer, root, "second")) != 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == *xa && GetActiveWindow() == *a; }));
}

// The program activates one of its windows while the display thread still has an
// older focus change to read (held up here by another client's server grab): the
// older change must not take the keyboard back from the newer activation.
TEST_F(X11BackendTest, AFocusChangeReadLateDoesNotUndoTheProgramsNewerActivation) {
    HWND a = nullptr, b = nullptr;
    ::Window xa = 0, xb = 0;
    ASSERT_NO_FATAL_FAILURE(TwoWindowsTheFirstActive(&a, &b, &xa, &xb));

    // The keyboard goes to the second window and back, while the display thread
    // can read the focus events but not ask the server where the focus is.
    XGrabServer(peer);
    XSetInputFocus(peer, xb, RevertToParent, CurrentTime);
    XSetInputFocus(peer, xa, RevertToParent, CurrentTime);
    XSync(peer, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetActiveWindow(b);
    XUngrabServer(peer);
    XSync(peer, False);

    EXPECT_TRUE(PumpUntil([&] { return FocusOf(peer) == xb && GetActiveWindow() == b; }))
        << "focus " << std::hex << FocusOf(peer) << " (second " << xb << ")";
    // and it stays there once the late events are through
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    PumpUntil([&] { return Clock::now() >= until; });
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(FocusOf(peer), xb);
}

// The keyboard goes to another program while the window's thread is busy (it
// pumps nothing here), so the model still names the window active after the
// display thread has read the loss: the window drawn meanwhile does not take the
// keyboard back, and when the user comes back to it before the busy thread is done,
// the first key typed there reaches it.
TEST_F(X11BackendTest, AKeyboardLostWhileTheProgramIsBusyIsNotTakenBackAndTheFirstKeyBackReachesTheWindow) {
    HWND a = nullptr, b = nullptr;
    ::Window xa = 0, xb = 0;
    ASSERT_NO_FATAL_FAILURE(TwoWindowsTheFirstActive(&a, &b, &xa, &xb));
    const ::Window other = OtherProgramsWindow(KeyPressMask);
    ASSERT_NE(other, 0u);

    // From here this thread pumps nothing: the second window's activation, handed
    // on from the display, waits for it, and so does all that comes after it.
    XSetInputFocus(peer, xb, RevertToParent, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == b; }));
    XSetInputFocus(peer, other, RevertToParent, CurrentTime);
    XSync(peer, False);
    XSync(peer, False);  // the focus events are on their way to the program
    // Drawn twice, the second time once the first is on the screen.
    const auto draw = [&](COLORREF colour) {
        HDC dc = GetDC(b);
        RECT all{0, 0, 120, 40};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(b, dc);
    };
    draw(RGB(220, 30, 40));
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 300, 70) == 0xDC1E28; }));
    draw(RGB(0, 0, 255));
    EXPECT_TRUE(WaitFor([&] { return PixelAt(peer, root, 300, 70) == 0x0000FF; }));
    EXPECT_EQ(FocusOf(peer), other) << "taken back by " << std::hex << FocusOf(peer);

    // The user comes back to the second window, still before the thread is free.
    XSetInputFocus(peer, xb, RevertToParent, CurrentTime);
    XSync(peer, False);
    XSync(peer, False);
    g_seen.clear();
    ASSERT_EQ(Xdotool({"key", "a"}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (const MSG& m : g_seen)
            if (m.message == WM_CHAR && m.wParam == 'a') return m.hwnd == b;
        return false;
    })) << "typed: " << TypedChars().size() << " active " << GetActiveWindow();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(FocusOf(peer), xb);
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// The pointer is where the display has it, also once it has left our windows for
// the desktop or another program's window, where no event of ours follows it (a
// menu asks it whether a focus loss came with a click outside).
TEST_F(X11BackendTest, TheCursorIsWhereThePointerIsAlsoOutsideOurWindows) {
    HWND hwnd = Window(10, 10, 80, 40);
    ASSERT_TRUE(PumpUntil([&] { return FindByName(peer, root, "X11TestWnd") != 0; }));
    ASSERT_EQ(Xdotool({"mousemove", "40", "30"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) return true;
        return false;
    }));
    ::Window other = XCreateSimpleWindow(peer, root, 300, 200, 100, 100, 0, 0, 0x808080);
    XMapWindow(peer, other);
    XSync(peer, False);
    const struct {
        const char* what;
        int x, y;
    } places[] = {{"the desktop", 700, 500}, {"another program", 350, 250}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        ASSERT_EQ(Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}), 0);
        POINT at{};
        EXPECT_TRUE(PumpUntil([&] {
            GetCursorPos(&at);
            return at.x == p.x && at.y == p.y;
        })) << at.x << "," << at.y;
    }
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// In a real tray the icon is as wide as it is high and drawn at the size the tray
// gives it; a click leaves the cursor where it was, so what the icon opens opens there
// (not where the pointer was last seen over one of our windows).
TEST_F(X11BackendTest, InARealTrayTheIconIsSquareDrawnAtItsSizeAndAClickLeavesTheCursorThere) {
    HWND hwnd = Window(10, 10, 50, 20);
    std::vector<std::uint32_t> green(16 * 16, 0xFF20C040u);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 7;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = 1127;
    nid.hIcon = CreateIconFromPixels(16, 16, green.data());
    std::wcscpy(nid.szTip, L"柯洛");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    kelo_test::ChildProcess tray("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--height", "32",
                                                     "--widthtype", "request", "--transparent", "false"});
    ASSERT_TRUE(tray.Started());
    ::Window icon = 0;
    XWindowAttributes a{};
    // The tray (32 high) settles the icon's size once it read its hints.
    ASSERT_TRUE(WaitFor([&] {
        icon = kelo_test::FindByClassDeep(peer, root, "kelo");
        return icon && XGetWindowAttributes(peer, icon, &a) && a.height >= 16 && a.width == a.height;
    })) << a.width << "x" << a.height;
    ::Window child;
    int x = 0, y = 0;
    // The picture fills the icon's place, not only the top-left 16 pixels of it. The
    // tray may still move or grow the icon as it lays itself out: its place is read
    // anew each time it is looked at.
    EXPECT_TRUE(WaitFor([&] {
        int edgeX = 0, edgeY = 0;
        if (!XGetWindowAttributes(peer, icon, &a) || a.width != a.height || a.height < 16) return false;
        XTranslateCoordinates(peer, icon, root, a.width / 2, a.height / 2, &x, &y, &child);
        XTranslateCoordinates(peer, icon, root, a.width - 2, a.height - 2, &edgeX, &edgeY, &child);
        return PixelAt(peer, root, x, y) == 0x20C040 && PixelAt(peer, root, edgeX, edgeY) == 0x20C040;
    })) << a.width << "x" << a.height << " at " << x << "," << y;

    // The pointer passes over our window, then clicks the icon.
    ASSERT_EQ(Xdotool({"mousemove", "30", "20"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        POINT p{};
        GetCursorPos(&p);
        return p.x == 30 && p.y == 20;
    }));
    g_seen.clear();
    ASSERT_EQ(Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "3"}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.message == 1127 && m.wParam == 7 && m.lParam == static_cast<LPARAM>(WM_RBUTTONUP)) return true;
        return false;
    }));
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    DestroyIcon(nid.hIcon);
}

namespace {

// Where the top-level window holding w (its frame, under a window manager) stands
// in the server's stacking, bottom first; -1 when it is not there.
int StackIndex(Display* dpy, ::Window root, ::Window w) {
    ::Window top = w;
    for (;;) {
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, top, &r, &parent, &children, &n)) return -1;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    ::Window r = 0, p = 0, *children = nullptr;
    unsigned n = 0;
    int at = -1;
    if (XQueryTree(dpy, root, &r, &p, &children, &n))
        for (unsigned i = 0; i < n; ++i)
            if (children[i] == top) at = static_cast<int>(i);
    if (children) XFree(children);
    return at;
}

std::vector<unsigned long> WindowList(Display* dpy, ::Window w, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> list;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        list.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return list;
}

bool InList(const std::vector<unsigned long>& list, ::Window w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

HWND FilledWindow(const wchar_t* title, DWORD style, DWORD exStyle, RECT r, COLORREF colour) {
    RegisterTestClass();
    HWND hwnd = CreateWindowExW(exStyle, L"X11TestWnd", title, style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(hwnd);
    RECT all{0, 0, r.right - r.left, r.bottom - r.top};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
    return hwnd;
}

// The server's time now, as a property change on w stamps it.
Time ServerTimeOf(Display* dpy, ::Window w) {
    const Atom stamp = XInternAtom(dpy, "PEER_STAMP", False);
    XChangeProperty(dpy, w, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(dpy, False);
    XEvent ev;
    Time t = 0;
    WaitFor([&] {
        while (XCheckTypedWindowEvent(dpy, w, PropertyNotify, &ev))
            if (ev.xproperty.atom == stamp) t = ev.xproperty.time;
        return t != 0;
    });
    return t;
}

// The time an id carries after "_TIME"; 0 when none.
unsigned long IdTime(const std::string& id) {
    const size_t at = id.rfind("_TIME");
    return at == std::string::npos ? 0 : std::strtoul(id.c_str() + at + 5, nullptr, 10);
}

}  // namespace

// Under a window manager, a window people work in (a popup of ours that is no tool
// window, as the settings and about windows are) is one of its clients: in its
// list, stacked by it, so one opened later comes on top and another program's
// window the user activates covers it; a menu (a tool window) stays outside.
TEST_F(X11BackendTest, AWindowPeopleWorkInIsManagedAndStackedByTheWindowManagerAndAMenuIsNot) {
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    const DWORD worked = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    HWND settings = FilledWindow(L"settings", worked, 0, RECT{100, 100, 500, 400}, RGB(255, 255, 255));
    made.push_back(settings);
    SetForegroundWindow(settings);
    ::Window xs = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xs = FindByTitle(peer, root, "settings")) != 0; }));
    EXPECT_TRUE(PumpUntil([&] { return InList(WindowList(peer, root, "_NET_CLIENT_LIST"), xs); }));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(peer, xs, &a));
    EXPECT_FALSE(a.override_redirect);
    const std::vector<unsigned long> motif = WindowList(peer, xs, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[2], 0u) << "no decorations";
    EXPECT_EQ(WindowList(peer, xs, "_NET_WM_WINDOW_TYPE"),
              std::vector<unsigned long>{A("_NET_WM_WINDOW_TYPE_NORMAL")});

    HWND menu = FilledWindow(L"menu", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{700, 100, 800, 200},
                             RGB(0, 0, 255));
    made.push_back(menu);
    ::Window xm = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xm = FindByTitle(peer, root, "menu")) != 0; }));
    ASSERT_TRUE(XGetWindowAttributes(peer, xm, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_FALSE(InList(WindowList(peer, root, "_NET_CLIENT_LIST"), xm));

    // The about window opened over the settings window shows on top of it.
    HWND about = FilledWindow(L"about", worked, 0, RECT{200, 150, 400, 300}, RGB(220, 30, 40));
    made.push_back(about);
    SetForegroundWindow(about);
    ::Window xa = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xa = FindByTitle(peer, root, "about")) != 0; }));
    EXPECT_TRUE(PumpUntil([&] {
        return StackIndex(peer, root, xa) > StackIndex(peer, root, xs) && PixelAt(peer, root, 300, 225) == 0xDC1E28;
    })) << std::hex << PixelAt(peer, root, 300, 225);

    // Another program's window, activated by the user, covers both.
    ::Window other = XCreateSimpleWindow(peer, root, 50, 50, 600, 500, 0, 0, 0x808080);
    XStoreName(peer, other, "other");
    XSizeHints place{};
    place.flags = USPosition;
    place.x = place.y = 50;
    XSetWMNormalHints(peer, other, &place);
    XMapWindow(peer, other);
    XSync(peer, False);
    ASSERT_TRUE(WaitFor([&] { return XGetWindowAttributes(peer, other, &a) && a.map_state == IsViewable; }));
    ASSERT_EQ(Xdotool({"windowactivate", std::to_string(other)}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        return StackIndex(peer, root, other) > StackIndex(peer, root, xs) &&
               StackIndex(peer, root, other) > StackIndex(peer, root, xa) &&
               PixelAt(peer, root, 300, 225) == 0x808080 && PixelAt(peer, root, 120, 120) == 0x808080;
    })) << std::hex << PixelAt(peer, root, 300, 225);
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// Where the server shows another window of ours than the model has on top there
// (restacked by the window manager or another client), a click goes to the one
// the user sees and clicks.
TEST_F(X11BackendTest, AClickGoesToTheWindowTheServerShowsThere) {
    HWND below = FilledWindow(L"below", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{10, 10, 210, 110},
                              RGB(220, 30, 40));
    made.push_back(below);
    HWND above = FilledWindow(L"above", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{100, 50, 300, 150},
                              RGB(0, 0, 255));
    made.push_back(above);
    ::Window xb = 0, xa = 0;
    ASSERT_TRUE(PumpUntil([&] {
        return (xb = FindByTitle(peer, root, "below")) != 0 && (xa = FindByTitle(peer, root, "above")) != 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(peer, root, 150, 80) == 0x0000FF; }));
    XRaiseWindow(peer, xb);
    XSync(peer, False);
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(peer, root, 150, 80) == 0xDC1E28; }));
    g_seen.clear();
    ASSERT_EQ(Xdotool({"mousemove", "150", "80", "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.message == WM_LBUTTONUP) return true;
        return false;
    }));
    for (auto& m : g_seen)
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) {
            EXPECT_EQ(m.hwnd, below) << std::hex << m.message;
            EXPECT_EQ(LOWORD(m.lParam), 140);
            EXPECT_EQ(HIWORD(m.lParam), 70);
        }
}

namespace {

// Whether a is over b in the model's order (b follows it going down).
bool OverInModel(HWND a, HWND b) {
    for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == b) return true;
    return false;
}

// A pager's restack request: the window manager puts the window over (or under)
// the others, without activating it.
void PagerRestack(Display* dpy, ::Window root, ::Window w, int detail) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "_NET_RESTACK_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager
    e.xclient.data.l[1] = None;
    e.xclient.data.l[2] = detail;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(dpy, False);
}

}  // namespace

// The window manager restacks our windows (a click raises one, a pager lowers
// another): the model's order follows what the server shows, so the window found
// at a place is the one on top there, and nothing is restacked back.
TEST_F(X11BackendTest, TheModelsOrderFollowsTheWindowManagersRestacking) {
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    const DWORD worked = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    enum How { kActivated, kRaisedByPager, kTopOneLowered };
    for (const How how : {kActivated, kRaisedByPager, kTopOneLowered}) {
        SCOPED_TRACE(how);
        HWND settings = FilledWindow(L"settings", worked, 0, RECT{100, 100, 500, 400}, RGB(255, 255, 255));
        made.push_back(settings);
        SetForegroundWindow(settings);
        ::Window xs = 0;
        ASSERT_TRUE(PumpUntil([&] {
            return (xs = FindByTitle(peer, root, "settings")) != 0 && StackIndex(peer, root, xs) >= 0;
        }));
        HWND about = FilledWindow(L"about", worked, 0, RECT{300, 150, 600, 300}, RGB(220, 30, 40));
        made.push_back(about);
        SetForegroundWindow(about);
        ::Window xa = 0;
        ASSERT_TRUE(PumpUntil([&] { return (xa = FindByTitle(peer, root, "about")) != 0; }));
        // The window manager may show a new frame under the others for a moment
        // before it raises it: the model follows it there and back.
        ASSERT_TRUE(PumpUntil([&] {
            return StackIndex(peer, root, xa) > StackIndex(peer, root, xs) &&
                   PixelAt(peer, root, 400, 225) == 0xDC1E28 && OverInModel(about, settings);
        }));
        ASSERT_EQ(WindowFromPoint(POINT{400, 225}), about);
        // The activation asked for the new window may still be on its way to the
        // window manager, which would raise it again after the pager's restack.
        ASSERT_TRUE(kelo_test::WaitForWindowManagerToCatchUp(peer, root));

        switch (how) {
        case kActivated: ASSERT_EQ(Xdotool({"windowactivate", std::to_string(xs)}), 0); break;
        case kRaisedByPager: PagerRestack(peer, root, xs, Above); break;
        case kTopOneLowered: PagerRestack(peer, root, xa, Below); break;
        }
        EXPECT_TRUE(PumpUntil([&] {
            return StackIndex(peer, root, xs) > StackIndex(peer, root, xa) && PixelAt(peer, root, 400, 225) == 0xFFFFFF;
        })) << std::hex << PixelAt(peer, root, 400, 225);
        // Activated, it is active in the model too before anything else happens;
        // restacked by a pager, the keyboard stays where it was.
        EXPECT_TRUE(PumpUntil([&] {
            return OverInModel(settings, about) && GetActiveWindow() == (how == kActivated ? settings : about);
        }));
        EXPECT_EQ(WindowFromPoint(POINT{400, 225}), settings);

        // The one under shows a new picture: it stays under.
        HDC dc = GetDC(about);
        RECT all{0, 0, 300, 150};
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(dc, &all, green);
        DeleteObject(green);
        ReleaseDC(about, dc);
        ASSERT_TRUE(PumpUntil([&] { return PixelAt(peer, root, 550, 225) == 0x00C800; }));
        EXPECT_EQ(PixelAt(peer, root, 400, 225), 0xFFFFFFu);
        EXPECT_GT(StackIndex(peer, root, xs), StackIndex(peer, root, xa));
        EXPECT_TRUE(OverInModel(settings, about));

        DestroyWindow(about);
        DestroyWindow(settings);
        made.clear();
        ASSERT_TRUE(PumpUntil([&] {
            return FindByTitle(peer, root, "about") == 0 && FindByTitle(peer, root, "settings") == 0;
        }));
    }
}

// A request for the keyboard the server refuses (the window not viewable at that
// moment, as a managed one is before its frame maps) counts for nothing: it is
// made again once the window shows, and the window gets the keyboard.
TEST_F(X11BackendTest, AKeyboardRequestTheServerRefusesIsMadeAgainOnceTheWindowShows) {
    HWND hwnd = Window(100, 100, 200, 60);
    SetForegroundWindow(hwnd);
    ::Window xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = FindByName(peer, root, "X11TestWnd")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == xw; }));
    // Unmapped under the program: the keyboard goes back to the desktop.
    XUnmapWindow(peer, xw);
    XSync(peer, False);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() != hwnd && FocusOf(peer) != xw; }));
    // Asked for while not viewable: refused. The request follows at once on the
    // server time the display reads through its helper window (the clipboard's
    // owner once something is copied): seen that, the request is under way.
    CopyText(L"x");
    ::Window helper = 0;
    ASSERT_TRUE(WaitFor([&] { return (helper = XGetSelectionOwner(peer, A("CLIPBOARD"))) != 0; }));
    XSelectInput(peer, helper, PropertyChangeMask);
    XSync(peer, False);
    SetForegroundWindow(hwnd);
    XEvent ev;
    ASSERT_TRUE(PumpUntil([&] {
        while (XCheckTypedWindowEvent(peer, helper, PropertyNotify, &ev))
            if (ev.xproperty.atom == A("_KELO_TIME")) return true;
        return false;
    }));
    ASSERT_EQ(GetActiveWindow(), hwnd);
    XMapWindow(peer, xw);
    XSync(peer, False);
    EXPECT_TRUE(PumpUntil([&] {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        return FocusOf(peer) == xw;
    })) << std::hex << FocusOf(peer);
}

// The pointer moves where it is set, over our window or the desktop: a get right
// after a set agrees, and so does every other program.
TEST_F(X11BackendTest, SetCursorPosMovesThePointerSoAGetRightAfterItAgrees) {
    Window(10, 10, 100, 60);
    ASSERT_TRUE(PumpUntil([&] { return FindByName(peer, root, "X11TestWnd") != 0; }));
    for (const POINT p : {POINT{40, 30}, POINT{700, 450}}) {
        ASSERT_TRUE(SetCursorPos(p.x, p.y));
        POINT at{};
        GetCursorPos(&at);
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
        ::Window r = 0, c = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(peer, root, &r, &c, &x, &y, &wx, &wy, &mask);
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
    }
}

// Another program has the keyboard only in a window of its own that shows on the
// screen: not while the desktop has it, nor a window manager's own hidden window
// (where it parks the focus on an empty desktop), nor an input-only or off-screen one.
TEST_F(X11BackendTest, AnotherProgramHasTheKeyboardOnlyInAVisibleWindowOfItsOwn) {
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    const ::Window visible = XCreateSimpleWindow(peer, root, 300, 300, 200, 100, 0, 0, 0x808080);
    const ::Window offScreen = XCreateWindow(peer, root, -300, -300, 10, 10, 0, CopyFromParent, InputOutput,
                                             CopyFromParent, CWOverrideRedirect, &wa);
    const ::Window inputOnly = XCreateWindow(peer, root, 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent,
                                             CWOverrideRedirect, &wa);
    for (::Window w : {visible, offScreen, inputOnly}) XMapWindow(peer, w);
    XSync(peer, False);
    HWND ours = Window(20, 20, 100, 40);
    ::Window xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = FindByName(peer, root, "X11TestWnd")) != 0; }));
    const struct {
        const char* what;
        ::Window focus;
        bool another;
    } cases[] = {
        {"nobody", None, false},         {"the pointer's root", PointerRoot, false},
        {"the desktop", root, false},    {"an off-screen window", offScreen, false},
        {"an input-only window", inputOnly, false}, {"one of ours", xw, false},
        {"a visible window of another program", visible, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XSetInputFocus(peer, c.focus, RevertToNone, CurrentTime);
        XSync(peer, False);
        EXPECT_EQ(display->KeyboardWithAnotherProgram(), c.another);
    }
    (void)ours;

    // On an empty desktop a window manager keeps the focus on a window of its own.
    XSetInputFocus(peer, PointerRoot, RevertToNone, CurrentTime);
    XSync(peer, False);
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    ASSERT_TRUE(WaitFor([&] {
        const ::Window f = FocusOf(peer);
        return f != PointerRoot && f != root && f != None;
    })) << std::hex << FocusOf(peer);
    EXPECT_FALSE(display->KeyboardWithAnotherProgram()) << std::hex << FocusOf(peer);
    for (::Window w : {visible, offScreen, inputOnly}) XDestroyWindow(peer, w);
    XSync(peer, False);
}

// A start the user asked for (a launcher handed it a startup id) counts once, and
// the id leaves the environment, so no program started later inherits it; a
// program this one starts for the user is handed an id of its own, carrying the
// display's time of the user's last input (the click that started it).
TEST_F(X11BackendTest, TheStartupIdIsTakenOnceAndOneHandedOnCarriesTheDisplaysTime) {
    EXPECT_FALSE(display->TakeStartRequest()) << "no id given";
    display->Close();
    backend::Install(nullptr);
    delete display;
    {
        kelo_test::ScopedEnv given("DESKTOP_STARTUP_ID", "launcher-1_TIME4242");
        display = x11::OpenBackend();
        ASSERT_NE(display, nullptr);
        backend::Install(display);
        EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    }
    EXPECT_TRUE(display->TakeStartRequest());
    EXPECT_FALSE(display->TakeStartRequest());

    HWND hwnd = Window(100, 100, 200, 60);
    ASSERT_TRUE(PumpUntil([&] { return FindByName(peer, root, "X11TestWnd") != 0; }));
    const Time before = ServerTimeOf(peer, peerWin);
    g_seen.clear();
    ASSERT_EQ(Xdotool({"mousemove", "150", "130", "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& m : g_seen)
            if (m.hwnd == hwnd && m.message == WM_LBUTTONUP) return true;
        return false;
    }));
    const Time after = ServerTimeOf(peer, peerWin);

    kelo_test::TempDir dir;
    const std::string script = dir.Sub("started.sh");
    ASSERT_TRUE(kelo_test::WriteFileBytes(script, "#!/bin/sh\nprintf '%s' \"$DESKTOP_STARTUP_ID\" > \"$0.id\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    ASSERT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, L"open", dir.Win("started.sh").c_str(), nullptr,
                                                            nullptr, SW_SHOWNORMAL)),
              32);
    std::string handed;
    ASSERT_TRUE(WaitFor([&] {
        handed = kelo_test::ReadFileBytes(script + ".id");
        return !handed.empty();
    }));
    EXPECT_EQ(handed.rfind("kelo-", 0), 0u) << handed;
    EXPECT_NE(handed, "launcher-1_TIME4242");
    const unsigned long t = IdTime(handed);
    EXPECT_GE(t, before) << handed;
    EXPECT_LE(t, after) << handed;
    // Each program started gets one of its own.
    EXPECT_NE(display->StartupIdForChild(), display->StartupIdForChild());
}

// Another program's window the user activates comes over our windows outside the
// window manager as over the managed ones, except a topmost one (a tooltip); brought
// forward again, ours come back over it.
TEST_F(X11BackendTest, AnotherProgramsWindowActivatedCoversOurWindowsThatAreNotTopmost) {
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    HWND box = FilledWindow(L"box", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{100, 100, 300, 200},
                            RGB(220, 30, 40));
    made.push_back(box);
    HWND tip = FilledWindow(L"tip", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, RECT{400, 100, 500, 200},
                            RGB(0, 0, 255));
    made.push_back(tip);
    SetForegroundWindow(box);
    ASSERT_TRUE(PumpUntil([&] {
        return PixelAt(peer, root, 200, 150) == 0xDC1E28 && PixelAt(peer, root, 450, 150) == 0x0000FF;
    }));
    ::Window other = XCreateSimpleWindow(peer, root, 50, 50, 600, 400, 0, 0, 0x808080);
    XStoreName(peer, other, "other");
    XSizeHints place{};
    place.flags = USPosition;
    place.x = place.y = 50;
    XSetWMNormalHints(peer, other, &place);
    XMapWindow(peer, other);
    XSync(peer, False);
    XWindowAttributes a{};
    ASSERT_TRUE(WaitFor([&] { return XGetWindowAttributes(peer, other, &a) && a.map_state == IsViewable; }));
    ASSERT_EQ(Xdotool({"windowactivate", std::to_string(other)}), 0);
    // Activated already when it was shown, it covers the box before the window
    // manager has read the activation asked for: handled after the box is summoned,
    // that one would rightly cover it again.
    ASSERT_TRUE(kelo_test::WaitForWindowManagerToCatchUp(peer, root));
    // Covered, and the box no longer active: the model hears of the keyboard gone
    // after the display covered the box, and a summon before that asks for what
    // the model still has.
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(peer, root, 200, 150) == 0x808080 && GetActiveWindow() != box; }))
        << std::hex << PixelAt(peer, root, 200, 150);
    EXPECT_EQ(PixelAt(peer, root, 450, 150), 0x0000FFu);
    // Summoned again: back on top.
    SetForegroundWindow(box);
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(peer, root, 200, 150) == 0xDC1E28; }))
        << std::hex << PixelAt(peer, root, 200, 150);
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// The window manager's word that another program was activated, read after one
// of our windows took the keyboard (this thread held up meanwhile), is over: it
// puts nothing of ours under that program's window.
TEST_F(X11BackendTest, AnotherProgramsActivationReadAfterOursTookTheKeyboardCoversNothing) {
    ::Window other = XCreateSimpleWindow(peer, root, 50, 50, 600, 400, 0, 0, 0x808080);
    XMapWindow(peer, other);
    XSync(peer, False);
    HWND box = FilledWindow(L"box", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{100, 100, 300, 200},
                            RGB(220, 30, 40));
    made.push_back(box);
    HWND tip = FilledWindow(L"tip", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, RECT{400, 100, 500, 200},
                            RGB(0, 0, 255));
    made.push_back(tip);
    SetForegroundWindow(box);
    ::Window xbox = 0, xtip = 0;
    ASSERT_TRUE(PumpUntil([&] {
        xbox = FindByTitle(peer, root, "box");
        xtip = FindByTitle(peer, root, "tip");
        return xbox && xtip && FocusOf(peer) == xbox && PixelAt(peer, root, 200, 150) == 0xDC1E28;
    }));
    // Set as the window manager sets it, with the keyboard given to ours right after,
    // both before our display reads either.
    const Atom activeAtom = XInternAtom(peer, "_NET_ACTIVE_WINDOW", False);
    const unsigned long value = other;
    XChangeProperty(peer, root, activeAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSetInputFocus(peer, xtip, RevertToParent, CurrentTime);
    XSync(peer, False);
    // The focus change is read after the activation.
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == tip; }));
    EXPECT_EQ(PixelAt(peer, root, 200, 150), 0xDC1E28u);
    EXPECT_EQ(PixelAt(peer, root, 450, 150), 0x0000FFu);
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// The server owns the keyboard: what our window is typed into follows what the
// server counts as held, also where a press or release went elsewhere. A window
// manager keeps the keyboard grabbed until Alt is released (Alt+Tab), so Alt's
// release never reaches us; Caps Lock may be pressed in another program's window;
// a modifier the server latches (sticky keys) comes with no key of its own.
TEST_F(X11BackendTest, TheKeysHeldFollowTheServerWhereTheirPressOrReleaseWentElsewhere) {
    HWND hwnd = Window(100, 120, 200, 50);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    ::Window ours = 0;
    ASSERT_TRUE(PumpUntil([&] { return (ours = FindByName(peer, root, "X11TestWnd")) != 0 && FocusOf(peer) == ours; }));
    const ::Window other = OtherProgramsWindow();
    ASSERT_NE(other, 0u);
    // The key state as our window's thread reads it with its input.
    auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    const struct {
        const char* what;
        std::function<void()> elsewhere;  // leaves the keyboard with our window
        std::wstring typed;               // by the key a
    } cases[] = {
        {"Alt released while another client held the keyboard grabbed",
         [&] {
             ASSERT_EQ(Xdotool({"keydown", "alt"}), 0);
             ASSERT_TRUE(PumpUntil([&] { return CountSeen(WM_SYSKEYDOWN, VK_MENU) == 1 && held(VK_MENU); }));
             ASSERT_EQ(XGrabKeyboard(peer, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
             XSync(peer, False);
             ASSERT_EQ(Xdotool({"keyup", "alt"}), 0);
             XUngrabKeyboard(peer, CurrentTime);
             XSync(peer, False);
             // Up as soon as the keyboard is back, before any key says so.
             EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(VK_MENU) == 0; }));
         },
         L"a"},
        {"Caps Lock pressed in another program's window",
         [&] {
             XSetInputFocus(peer, other, RevertToParent, CurrentTime);
             XSync(peer, False);
             ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == other; }));
             ASSERT_EQ(Xdotool({"key", "Caps_Lock"}), 0);
             XSetInputFocus(peer, ours, RevertToParent, CurrentTime);
             XSync(peer, False);
             ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == ours; }));
         },
         L"A"},
        {"Shift latched by the server",
         [&] {
             ASSERT_TRUE(XkbLatchModifiers(peer, XkbUseCoreKbd, ShiftMask, ShiftMask));
             XSync(peer, False);
         },
         L"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        c.elsewhere();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Xdotool({"key", "a"}), 0);
        EXPECT_TRUE(PumpUntil([&] { return TypedChars() == c.typed; })) << TypedChars().size();
        EXPECT_EQ(CountSeen(WM_KEYDOWN, 'A'), 1u);
        EXPECT_EQ(CountSeen(WM_SYSKEYDOWN, 'A'), 0u);
        EXPECT_FALSE(held(VK_MENU));
        // Caps Lock goes out again for the next case.
        if (GetKeyState(VK_CAPITAL) & 1) {
            ASSERT_EQ(Xdotool({"key", "Caps_Lock"}), 0);
            ASSERT_TRUE(PumpUntil([&] { return (GetKeyState(VK_CAPITAL) & 1) == 0; }));
        }
    }
    XDestroyWindow(peer, other);
    XSync(peer, False);
}

// A window the user asks for again while it stands on another desktop (opened
// there, then the user went back) comes to the desktop the user is on, with the
// keyboard, and the desktop stays the user's.
TEST_F(X11BackendTest, AWindowBroughtForwardFromAnotherDesktopComesToTheCurrentOneWithTheKeyboard) {
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(peer, root));
    ASSERT_EQ(Xdotool({"set_num_desktops", "2"}), 0);
    ASSERT_TRUE(WaitFor([&] { return WindowList(peer, root, "_NET_NUMBER_OF_DESKTOPS") == std::vector<unsigned long>{2}; }));
    ASSERT_EQ(Xdotool({"set_desktop", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return WindowList(peer, root, "_NET_CURRENT_DESKTOP") == std::vector<unsigned long>{1}; }));

    HWND settings = FilledWindow(L"settings", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, RECT{100, 100, 500, 400},
                                 RGB(220, 30, 40));
    made.push_back(settings);
    SetForegroundWindow(settings);
    ::Window xs = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xs = FindByTitle(peer, root, "settings")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(peer) == xs; }));
    ASSERT_EQ(WindowList(peer, xs, "_NET_WM_DESKTOP"), std::vector<unsigned long>{1});

    // The user goes back to the first desktop: the window stays on the second, unseen.
    ASSERT_EQ(Xdotool({"set_desktop", "0"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes a{};
        return WindowList(peer, root, "_NET_CURRENT_DESKTOP") == std::vector<unsigned long>{0} &&
               XGetWindowAttributes(peer, xs, &a) && a.map_state != IsViewable && GetActiveWindow() != settings;
    }));

    // Asked for again (the tray's settings entry): here, shown, with the keyboard.
    SetFocus(settings);
    ShowWindow(settings, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] {
        return WindowList(peer, xs, "_NET_WM_DESKTOP") == std::vector<unsigned long>{0} && FocusOf(peer) == xs &&
               PixelAt(peer, root, 300, 250) == 0xDC1E28;
    })) << "desktop " << (WindowList(peer, xs, "_NET_WM_DESKTOP").empty() ? -1L : static_cast<long>(WindowList(peer, xs, "_NET_WM_DESKTOP")[0]))
        << " focus " << std::hex << FocusOf(peer) << " pixel " << PixelAt(peer, root, 300, 250);
    EXPECT_EQ(WindowList(peer, root, "_NET_CURRENT_DESKTOP"), std::vector<unsigned long>{0});
}
