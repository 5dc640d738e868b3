// The memory of a kelo that stays up: a real kelo on a virtual X server, its
// web suggestions asked from the tests' loopback peer, is typed into through
// XTest with 1,000 different queries, each waited for until the peer has been
// asked for it and the box shows its answer, and each erased until the box is
// back to its bare field; its resident anonymous memory (RssAnon) is printed at
// the 100th and at the 1,000th query, with the growth between them. A plain program, not a
// timed test; the goal is less than 1 MB of growth.
// Arguments: the number of queries (1000), and another build's kelo to measure
// instead of this build's (for a figure before and after a change).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_focus.h"
#include "bench/bench_peer_settings.h"
#include "bench/bench_process.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/test_home.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
std::string kKelo = KELO_BINARY_DIR "/bin/kelo";

// The i-th query: letters only, different for every i, at least three long.
std::string Query(int i) {
    std::string q = "q";
    for (int n = i + 26 * 26; n > 0; n /= 26) q += static_cast<char>('a' + n % 26);
    return q;
}

class Keyboard {
public:
    explicit Keyboard(Display* dpy) : dpy_(dpy) {}
    void Key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy_, sym);
        XTestFakeKeyEvent(dpy_, code, True, 0);
        XTestFakeKeyEvent(dpy_, code, False, 0);
        XFlush(dpy_);
    }
    void Type(const std::string& text) {
        for (char c : text) Key(static_cast<KeySym>(XK_a + (c - 'a')));
    }
    void Erase(size_t n) {
        for (size_t i = 0; i < n; ++i) Key(XK_BackSpace);
    }

private:
    Display* dpy_;
};

// Waits (bounded) until the peer was asked for the suggestions of query.
bool WaitForQuery(const peers::MakerPeer& peer, int& seen, const std::string& query) {
    const std::string wanted = "wd=" + query + "&";
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        const int count = peer.RequestCount();
        for (; seen < count; ++seen)
            if (peer.Request(seen + 1).target.find(wanted) != std::string::npos) {
                ++seen;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The box's height on the display (0 when it cannot be read).
int HeightOf(Display* dpy, Window w) {
    XWindowAttributes a{};
    return w != 0 && XGetWindowAttributes(dpy, w, &a) ? a.height : 0;
}

// Waits (bounded) until done() holds.
template <class Done>
bool WaitUntil(Done done, int seconds = 10) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}


}  // namespace

int main(int argc, char** argv) {
    const int queries = argc > 1 ? std::max(101, std::atoi(argv[1])) : 1000;
    if (argc > 2) kKelo = argv[2];
    kelo_test::TestHome home;
    peers::MakerPeer peer;
    kelo_test::Xvfb xvfb;
    Display* dpy = xvfb.Started() ? XOpenDisplay(xvfb.Name().c_str()) : nullptr;
    if (!dpy || !peer.Running() || !WritePeerSettings(home, peer.WideOrigin(), true)) {
        std::printf("no Xvfb, peer or settings: nothing measured\n");
        return 1;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const pid_t pid = SpawnQuiet({kKelo});
    const Window root = DefaultRootWindow(dpy);
    const auto shownBy = Clock::now() + std::chrono::seconds(20);
    Window box = 0;
    while (!(box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true)) && Clock::now() < shownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The start is over once its guide step shows beside the box.
    const bool started = box != 0 && WaitUntil([&] { return kelo_test::GuideStepShows(dpy, root); }, 20);
    // A click into the box's text field gives it the keyboard, as a user's does
    // (there is no window manager to give it the focus).
    XWindowAttributes a{};
    bool typing = false;
    if (started && XGetWindowAttributes(dpy, box, &a)) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, box, root, a.width / 2, a.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(dpy, -1, x, y, 0);
        XTestFakeButtonEvent(dpy, 1, True, 0);
        XTestFakeButtonEvent(dpy, 1, False, 0);
        XFlush(dpy);
        typing = WaitUntil([&] { return HoldsKeyboard(dpy, box); });
    }
    const int bare = HeightOf(dpy, box);
    if (!typing || bare == 0) {
        std::fprintf(stderr, "the box %s: nothing measured\n", !started ? "never finished its start" : "never took the keyboard");
        waitpid(SpawnQuiet({kKelo, "quit"}), nullptr, 0);
        waitpid(pid, nullptr, 0);
        XCloseDisplay(dpy);
        return 1;
    }

    Keyboard keys(dpy);
    int seen = peer.RequestCount();
    long at100 = 0, atEnd = 0, first = ProcessStatusKb(pid, "RssAnon");
    bool lost = false;
    const auto start = Clock::now();
    for (int i = 1; i <= queries && !lost; ++i) {
        const std::string q = Query(i);
        keys.Type(q);
        // The answer is handled on the request's thread after the peer was asked: the
        // box shows it when it is.
        const bool asked = WaitForQuery(peer, seen, q);
        const bool shown = asked && WaitUntil([&] { return HeightOf(dpy, box) > bare; });
        keys.Erase(q.size());
        const bool erased = shown && WaitUntil([&] { return HeightOf(dpy, box) == bare; });
        if (!erased) {
            // Nothing measured is worth printing then: say why.
            lost = true;
            std::fprintf(stderr, "query %d (%s) %s; the peer was asked %d times:\n", i, q.c_str(),
                         !asked ? "never reached the peer" : !shown ? "was never answered in the box" : "was never erased",
                         peer.RequestCount());
            for (int n = 1; n <= std::min(peer.RequestCount(), 10); ++n)
                std::fprintf(stderr, "  %s\n", peer.Request(n).target.c_str());
            std::ifstream log(home.ConfigHome() + "/Tarnel/log/zq.log");
            for (std::string line; std::getline(log, line);) std::fprintf(stderr, "  log: %s\n", line.c_str());
        }
        if (i == 100) at100 = ProcessStatusKb(pid, "RssAnon");
    }
    atEnd = ProcessStatusKb(pid, "RssAnon");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    waitpid(SpawnQuiet({kKelo, "quit"}), nullptr, 0);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    if (lost) return 1;

    std::printf("%s\n%d queries typed on one Xvfb (%s) in %.0f s\n", kKelo.c_str(), queries, xvfb.Name().c_str(),
                seconds);
    std::printf("RssAnon before typing      %8.2f MB\n", first / 1024.0);
    std::printf("RssAnon at query 100       %8.2f MB\n", at100 / 1024.0);
    std::printf("RssAnon at query %-6d     %8.2f MB\n", queries, atEnd / 1024.0);
    std::printf("growth from 100 to %-6d   %8.2f MB (%.2f KB a query; goal: under 1 MB)\n", queries,
                (atEnd - at100) / 1024.0, static_cast<double>(atEnd - at100) / (queries - 100));
    return 0;
}
