// kelo against the usual launcher (rofi -show run) on one virtual X server, the
// figures printed side by side with their ratio: process start to the window
// mapped and drawn, idle resident memory after that first show, the wake-ups a
// minute of the shown window left alone (its caret blinking), a keystroke to
// the window redrawn (an XTest key to the XDamage notify), the double Alt to the
// box drawn, and a second start to the running box drawn. A plain program: each
// figure is the median (and 90th percentile) of a few runs, not a timed test.
// Arguments: the number of runs (7), and another build's kelo to measure instead
// of this build's (for a figure before and after a change).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "tests/support/test_home.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned long kDesktop = 0x3B6EA5;
std::string kKelo = KELO_BINARY_DIR "/bin/kelo";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figure {
    std::vector<double> runs;
    double Median() const { return At(0.5); }
    double P90() const { return At(0.9); }
    double At(double q) const {
        if (runs.empty()) return -1;
        std::vector<double> s = runs;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
    }
};

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

class Desktop {
public:
    explicit Desktop(Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {
        int error = 0;
        damage_ = XDamageQueryExtension(dpy, &damageEvent_, &error);
        XSetWindowBackground(dpy, root_, kDesktop);
        XClearWindow(dpy, root_);
        XSync(dpy, False);
    }
    bool HasDamage() const { return damage_; }

    // The top-level window whose class name is name, when it is viewable.
    Window Viewable(const char* name) { return kelo_test::FindTopLevelByClass(dpy_, root_, name, true); }
    // Drawn: the middle of the window shows neither the desktop nor unpainted black.
    bool Drawn(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, w, &a)) return false;
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(dpy_, w, root_, a.width / 2, a.height / 2, &x, &y, &child);
        XImage* img = XGetImage(dpy_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
        if (img) XDestroyImage(img);
        return p != 0 && p != kDesktop;
    }
    // Waits (bounded) for name's window viewable and drawn; the time it took.
    double UntilShown(const char* name, Clock::time_point start, Window* out = nullptr) {
        const auto end = start + std::chrono::seconds(20);
        while (Clock::now() < end) {
            const Window w = Viewable(name);
            if (w && Drawn(w)) {
                if (out) *out = w;
                return Ms(Clock::now() - start);
            }
        }
        return -1;
    }
    bool UntilHidden(const char* name, int ms = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Viewable(name))
            if (Clock::now() > end) return false;
        return true;
    }
    // The box hidden as a user hides it: Escape once it has the keyboard (a double
    // Alt gives it the keyboard when it shows without).
    bool HideBox() {
        for (int attempt = 0; attempt < 3 && Viewable("BoxWnd"); ++attempt) {
            Key(XK_Escape);
            if (UntilHidden("BoxWnd", 300)) return true;
            DoubleAlt();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return !Viewable("BoxWnd");
    }
    void DoubleAlt() {
        Key(XK_Alt_L);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Key(XK_Alt_L);
    }
    // One key typed through XTest.
    void Key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy_, sym);
        XTestFakeKeyEvent(dpy_, code, True, 0);
        XTestFakeKeyEvent(dpy_, code, False, 0);
        XFlush(dpy_);
    }
    // From a key to the window's next damage; -1 when none came.
    Figure KeyToDamage(Window w, int keys) {
        Figure f;
        const Damage damage = XDamageCreate(dpy_, w, XDamageReportNonEmpty);
        XSync(dpy_, False);
        for (int i = 0; i < keys; ++i) {
            Settle(damage);
            const auto start = Clock::now();
            Key(i % 2 == 0 ? XK_a : XK_BackSpace);
            if (WaitDamage(start + std::chrono::seconds(2))) f.runs.push_back(Ms(Clock::now() - start));
        }
        XDamageDestroy(dpy_, damage);
        return f;
    }
    // Lets the window finish what it draws, then forgets its damage so far.
    void Settle(Damage damage) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XDamageSubtract(dpy_, damage, None, None);
        XSync(dpy_, False);
        XEvent ev;
        while (XPending(dpy_)) XNextEvent(dpy_, &ev);
    }
    bool WaitDamage(Clock::time_point end) {
        while (Clock::now() < end) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type == damageEvent_ + XDamageNotify) return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

private:
    Display* dpy_;
    Window root_;
    bool damage_ = false;
    int damageEvent_ = 0;
};

void Row(const char* what, double kelo, double rofi, const char* unit) {
    if (rofi > 0 && kelo > 0)
        std::printf("%-44s %9.2f %-3s %9.2f %-3s  %5.2fx\n", what, kelo, unit, rofi, unit, kelo / rofi);
    else
        std::printf("%-44s %9.2f %-3s %13s\n", what, kelo, unit, "-");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (argc > 2) kKelo = argv[2];
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    Display* dpy = xvfb.Started() ? XOpenDisplay(xvfb.Name().c_str()) : nullptr;
    if (!dpy) {
        std::printf("no Xvfb: nothing measured\n");
        return 1;
    }
    // A window that goes while it is watched is no fault of the bench.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Desktop desk(dpy);
    const bool rofi = OnPath("rofi");

    // Start to shown, and the idle memory after it.
    Figure keloStart, rofiStart;
    long keloRss = 0, keloAnon = 0, rofiRss = 0, rofiAnon = 0;
    double keloWakeUps = -1, rofiWakeUps = -1;
    // The wake-ups a minute of a shown window left alone, counted over a few seconds.
    auto wakeUpsPerMinute = [](pid_t pid) {
        constexpr int kSeconds = 6;
        const long before = ProcessWakeUps(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        return static_cast<double>(ProcessWakeUps(pid) - before) * 60.0 / kSeconds;
    };
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        pid_t pid = SpawnQuiet({kKelo}, false);
        const double ms = desk.UntilShown("BoxWnd", start);
        if (ms >= 0) keloStart.runs.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        keloRss = ProcessStatusKb(pid, "VmRSS");
        keloAnon = ProcessStatusKb(pid, "RssAnon");
        if (i == 0) keloWakeUps = wakeUpsPerMinute(pid);
        waitpid(SpawnQuiet({kKelo, "quit"}, false), nullptr, 0);
        waitpid(pid, nullptr, 0);
        desk.UntilHidden("BoxWnd");
        if (!rofi) continue;
        start = Clock::now();
        pid = SpawnQuiet({"rofi", "-show", "run"}, true);
        const double rms = desk.UntilShown("rofi", start);
        if (rms >= 0) rofiStart.runs.push_back(rms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        rofiRss = ProcessStatusKb(pid, "VmRSS");
        rofiAnon = ProcessStatusKb(pid, "RssAnon");
        if (i == 0) rofiWakeUps = wakeUpsPerMinute(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        desk.UntilHidden("rofi");
    }

    // A running kelo: the double Alt, the keystrokes, the second start.
    Figure keloKeys, rofiKeys, doubleAlt, secondStart;
    pid_t pid = SpawnQuiet({kKelo}, false);
    Window box = 0;
    desk.UntilShown("BoxWnd", Clock::now(), &box);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int i = 0; i < runs; ++i) {
        if (!desk.HideBox()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        desk.Key(XK_Alt_L);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // From the second press, the one that summons it.
        const auto start = Clock::now();
        desk.Key(XK_Alt_L);
        const double ms = desk.UntilShown("BoxWnd", start);
        if (ms >= 0) doubleAlt.runs.push_back(ms);
    }
    if (desk.HasDamage() && box) keloKeys = desk.KeyToDamage(box, runs * 6);
    for (int i = 0; i < runs; ++i) {
        if (!desk.HideBox()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = Clock::now();
        const pid_t second = SpawnQuiet({kKelo}, false);
        const double ms = desk.UntilShown("BoxWnd", start);
        if (ms >= 0) secondStart.runs.push_back(ms);
        waitpid(second, nullptr, 0);
    }
    waitpid(SpawnQuiet({kKelo, "quit"}, false), nullptr, 0);
    waitpid(pid, nullptr, 0);
    if (rofi && desk.HasDamage()) {
        pid = SpawnQuiet({"rofi", "-show", "run"}, true);
        Window w = 0;
        desk.UntilShown("rofi", Clock::now(), &w);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (w) rofiKeys = desk.KeyToDamage(w, runs * 6);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    std::printf("%s\n%d runs on one Xvfb (%s)%s\n", kKelo.c_str(), runs, xvfb.Name().c_str(),
                rofi ? "" : "; rofi is not installed: its figures are left out");
    std::printf("%-44s %13s %13s  %s\n", "", "kelo", "rofi -show run", "kelo/rofi");
    Row("start -> window mapped and drawn (median)", keloStart.Median(), rofiStart.Median(), "ms");
    Row("start -> window mapped and drawn (p90)", keloStart.P90(), rofiStart.P90(), "ms");
    Row("idle VmRSS after one show", keloRss / 1024.0, rofiRss / 1024.0, "MB");
    Row("idle RssAnon after one show", keloAnon / 1024.0, rofiAnon / 1024.0, "MB");
    Row("idle wake-ups a minute, window shown", keloWakeUps, rofiWakeUps, "/m");
    Row("keystroke -> damage notify (median)", keloKeys.Median(), rofiKeys.Median(), "ms");
    Row("keystroke -> damage notify (p90)", keloKeys.P90(), rofiKeys.P90(), "ms");
    Row("double Alt -> box drawn (median)", doubleAlt.Median(), -1, "ms");
    Row("second start -> running box drawn (median)", secondStart.Median(), rofiStart.Median(), "ms");
    Row("second start -> running box drawn (p90)", secondStart.P90(), rofiStart.P90(), "ms");
    std::printf("(a second start is set beside rofi's start: rofi keeps no running instance)\n");
    XCloseDisplay(dpy);
    return 0;
}
