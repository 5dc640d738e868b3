// How long `kelo quit` takes with work in flight: a real kelo on a virtual X
// server, its web suggestions asked from the tests' loopback peer, is quit
// (1) idle, (2) right after a key typed into a memo, whose save still waits out
// its pause, (3) while a suggestion answer still drips from a slow peer, and
// (4) with ten memos open while another program holds the database in an
// exclusive transaction.
// Each figure is the time from starting `kelo quit` to the end of the running
// kelo, the best and the worst of the rounds. A plain program, not a timed test;
// the goal is under 0.5 s in every case. Each round waits for its state, never for
// a time: the start over (as its log says), the keyboard in the box or the
// memo, the key shown in the memo while the database does not hold it yet (its save
// pending when the quit comes, and written by the quit), the request at the peer.
// Arguments: the number of rounds (3), and another build's kelo to measure
// instead of this build's (for a figure before and after a change).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_focus.h"
#include "bench/bench_peer_settings.h"
#include "core/sqlite_helper.h"
#include "bench/bench_process.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
std::string kKelo = KELO_BINARY_DIR "/bin/kelo";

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
        for (char c : text) Key(c == ' ' ? XK_space : static_cast<KeySym>(XK_a + (c - 'a')));
    }

private:
    Display* dpy_;
};

bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ClickInto(Display* dpy, Window w) {
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(dpy, w, &a)) return;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), a.width / 2, a.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
}

// Every memo's stored text, joined, as the per-user database holds it now.
std::string StoredMemoTexts(const std::string& dbPath) {
    std::string texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select ZQ_SAVE_TEXT from ZQ_MEMO", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (const unsigned char* text = sqlite3_column_text(st, 0))
                    texts += reinterpret_cast<const char*>(text) + std::string("\n");
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return texts;
}

// How many starts the log tells of.
size_t Starts(const std::string& logPath) {
    const std::string log = kelo_test::ReadFileBytes(logPath);
    size_t count = 0;
    for (size_t at = log.find("[INFO ] Started"); at != std::string::npos; at = log.find("[INFO ] Started", at + 1))
        ++count;
    return count;
}

// The window's pixels as the server has them now.
std::string Pixels(Display* dpy, Window w) {
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return std::string();
    XImage* image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return std::string();
    std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

enum class InFlight { kNothing, kMemoSave, kDrippingAnswer, kDatabaseHeld };

// Ten memos stored for the next start to restore.
bool StoreTenMemos(const std::string& database) {
    CSqliteHelper db;
    if (!db.Open(database, SqliteOpenMode::ReadWrite)) return false;
    for (int i = 0; i < 10; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%032X", i + 1);
        const int at = 100 + 20 * i;
        if (!db.Exec("replace into ZQ_MEMO values ('" + std::string(id) + "', " + std::to_string(at) + ", " +
                     std::to_string(at) + ", " + std::to_string(at + 180) + ", " + std::to_string(at + 160) +
                     ", 0, 0, 'memo " + std::to_string(i) + "')"))
            return false;
    }
    return true;
}


// One round: kelo started, brought to the state, quit; the quit's seconds, or
// a negative number when the state was not reached.
double QuitRound(Display* dpy, peers::MakerPeer& peer, const std::string& dbPath, const std::string& logPath,
                 InFlight what) {
    const Window root = DefaultRootWindow(dpy);
    const size_t startsBefore = Starts(logPath);
    if (what == InFlight::kDatabaseHeld && !StoreTenMemos(dbPath)) return -1;
    const pid_t pid = SpawnQuiet({kKelo});
    Window box = 0;
    // The start is over once its log says so; a click into the box then gives it
    // the keyboard (there is no window manager to give it).
    bool reached =
        WaitUntil([&] { return (box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true)) != 0; }, 20) &&
        WaitUntil([&] { return Starts(logPath) > startsBefore; }, 20);
    if (reached) {
        ClickInto(dpy, box);
        reached = WaitUntil([&] { return HoldsKeyboard(dpy, box); }, 10);
    }
    Keyboard keys(dpy);
    if (reached && what == InFlight::kMemoSave) {
        keys.Type("bq note");
        keys.Key(XK_Return);
        Window memo = 0;
        reached = WaitUntil([&] { return (memo = kelo_test::FindTopLevelByClass(dpy, root, "memo", true)) != 0; },
                            10) &&
                  WaitUntil([&] { return HoldsKeyboard(dpy, memo); }, 10);
        // Typed into the memo: once the memo shows it, its save waits out its pause.
        const std::string before = Pixels(dpy, memo);
        if (reached) keys.Type("x");
        reached = reached && WaitUntil([&] { return Pixels(dpy, memo) != before; }, 10) &&
                  StoredMemoTexts(dbPath).find('x') == std::string::npos;
    } else if (reached && what == InFlight::kDrippingAnswer) {
        // The peer answers at once, a byte every 200 ms: once it has the request,
        // its answer drips for a minute.
        peer.Script(R"({"/su": {"fault": "slow", "chunk": 1, "delay_ms": 200, "body": ")" + std::string(300, 's') +
                    R"("}})");
        const int before = peer.RequestCount();
        keys.Type("drip");
        reached = WaitUntil([&] { return peer.RequestCount() > before; }, 10);
    }
    CSqliteHelper holder;
    if (what == InFlight::kDatabaseHeld)
        reached = reached && holder.Open(dbPath, SqliteOpenMode::ReadWrite) && holder.Exec("begin exclusive");
    const auto start = Clock::now();
    const pid_t quit = SpawnQuiet({kKelo, "quit"});
    waitpid(pid, nullptr, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    waitpid(quit, nullptr, 0);
    if (what == InFlight::kDatabaseHeld) holder.Rollback();
    peer.Script("{}");
    if (what == InFlight::kMemoSave) {
        // The quit wrote the memo's pending change; the next round starts without it.
        reached = reached && StoredMemoTexts(dbPath).find('x') != std::string::npos;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "delete from ZQ_MEMO", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return reached ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (argc > 2) kKelo = argv[2];
    kelo_test::TestHome home;
    peers::MakerPeer peer;
    kelo_test::Xvfb xvfb;
    Display* dpy = xvfb.Started() ? XOpenDisplay(xvfb.Name().c_str()) : nullptr;
    if (!dpy || !peer.Running() || !WritePeerSettings(home, peer.WideOrigin(), false)) {
        std::printf("no Xvfb, peer or settings: nothing measured\n");
        return 1;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::printf("%s, %d rounds on one Xvfb (%s)\n", kKelo.c_str(), rounds, xvfb.Name().c_str());
    const std::string dbPath = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    const std::string logPath = home.ConfigHome() + "/Tarnel/log/zq.log";
    const struct {
        InFlight what;
        const char* name;
    } cases[] = {{InFlight::kNothing, "idle"},
                 {InFlight::kMemoSave, "a memo's save pending"},
                 {InFlight::kDrippingAnswer, "an answer dripping"},
                 {InFlight::kDatabaseHeld, "the database held"}};
    int failed = 0;
    for (const auto& c : cases) {
        double best = 1e9, worst = 0;
        for (int i = 0; i < rounds; ++i) {
            const double s = QuitRound(dpy, peer, dbPath, logPath, c.what);
            if (s < 0) {
                ++failed;
                continue;
            }
            best = std::min(best, s);
            worst = std::max(worst, s);
        }
        if (worst > 0)
            std::printf("quit with %-22s best %6.3f s  worst %6.3f s  (goal: under 0.5 s)\n", c.name, best, worst);
    }
    XCloseDisplay(dpy);
    if (failed) std::printf("%d rounds did not reach their state\n", failed);
    return failed ? 1 : 0;
}
