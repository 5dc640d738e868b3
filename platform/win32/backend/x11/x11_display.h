// Internal: the X11 backend's state, shared by the files of this folder. One
// connection, one event thread (the input method has its own: input_method.h).
// Every Xlib call is made with `mutex` held; the window model's calls (input,
// activation, messages) are made without it, so a window procedure that draws or
// grabs never waits on the event thread.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/x11/input_method.h"

namespace win {
namespace x11 {

struct XWin {
    Window xid = 0;
    bool overrideRedirect = false;
    bool mapped = false;
    bool wantFocus = false;
    int width = 0, height = 0;
    RECT rect{};
    std::string shape;  // the bounding shape last set (empty: none)
    XIC ic = nullptr;   // its context of the locale's own input method
    // MIT-SHM segment of the window's picture.
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    // The segment holds what the pixmap shows (it was put there whole since both were made).
    bool imageShown = false;
    // The picture as the window's background.
    Pixmap pixmap = 0;
    int pixmapWidth = 0, pixmapHeight = 0;
    bool topmost = false;
    // Put under another program's window its window manager activated.
    bool covered = false;
};

struct AtomSet {
    Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmWindowType, typeUtility, typeNormal, typeDialog,
        netWmState, stateAbove, stateSkipTaskbar, stateSkipPager, netWmPid, netWmOpacity, netWorkarea,
        netCurrentDesktop, netActiveWindow, motifHints, clipboard, targets, text, string, incr, multiple, timestamp,
        saveTargets, clipboardManager, keloSelection, netWmCmS0, xembedInfo, xembed, trayOpcode, trayS0, manager,
        trayVisual, keloTime, ximServers, netWmDesktop;
};

class Display : public backend::Backend {
public:
    // Opens the display named by DISPLAY; null when it cannot be opened.
    static Display* Open(backend::InputMethodOpen inputMethod);
    ~Display() override;

    std::vector<backend::MonitorDesc> Monitors() override;
    void WindowChanged(HWND hwnd) override;
    void WindowDestroyed(HWND hwnd) override;
    bool GrabHotKey(UINT modifiers, UINT vk) override;
    void UngrabHotKey(UINT modifiers, UINT vk) override;
    void SetClipboardText(const std::wstring& text) override;
    bool GetClipboardText(std::wstring* text) override;
    void TrayChanged() override;
    void CaptureChanged(HWND capture) override;
    void CursorChanged(HCURSOR cursor) override;
    bool CursorPos(POINT* point) override;
    bool MoveCursor(POINT point) override;
    bool KeyboardWithAnotherProgram() override;
    bool TakeStartRequest() override;
    std::string StartupIdForChild() override;
    void Close() override;

    // ---- shared by the files of this folder (mutex held unless said) ----
    ::Display* dpy = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* argbVisual = nullptr;
    Colormap argbColormap = 0;
    int depth = 24;
    bool haveShm = false;
    bool haveShape = false;
    bool compositor = false;
    int xfixesEvent = -1;
    int randrEvent = -1;
    int xiOpcode = -1;
    int shapeEvent = -1;
    AtomSet atoms{};
    Window helper = 0;  // owns the selections, receives their answers
    Time lastTime = CurrentTime;
    std::unique_ptr<InputMethod> im;  // one with a server
    XIM localIm = nullptr;            // the locale's own, where no server runs
    bool imPending = false;  // to be opened late, not yet opened
    int imOpens = 0;         // opens tried (a method that stopped answering is opened again)
    bool imBehindTold = false;
    std::mutex mutex;
    std::map<HWND, XWin> windows;
    std::map<unsigned, Cursor> cursors;
    std::vector<HWND> stacking;  // our mapped windows, bottom first, as last restacked
    // Windows were restacked on the server (root's children changed order): the
    // model is brought in line once the events read are handled.
    bool restackSeen = false;
    // Our managed windows as the server last showed them, top first.
    std::vector<HWND> serverStacking;
    // The model's active window as this thread last brought the keyboard in line
    // with it. While the model names another, an activation of its own is on the
    // way to the display, newer than any focus event read meanwhile.
    HWND syncedActive = nullptr;
    // Our window the X keyboard was last brought to (or seen to arrive at), until a
    // focus event says it left. While that event is still on its way (a click on
    // another program, read late), the keyboard is not taken back for it.
    HWND keyboardGiven = nullptr;
    // Our window the keyboard left for another program, while the model has not
    // yet been told (the telling waits behind input handed on before it): until
    // then the model still names it active, and that is no request to give it
    // the keyboard back, nor what a focus event read meanwhile is measured by.
    struct KeyboardLoss {
        HWND hwnd = nullptr;
        std::shared_ptr<std::atomic<bool>> told;
    } keyboardLoss;
    bool LossUntold(HWND hwnd) const;
    // The startup id this start was given (claimed at open); empty when none.
    std::string startupId;
    bool startRequestTaken = false;
    unsigned startupIdsHanded = 0;
    // Work for after the mutex is released (input, activation, messages).
    std::vector<std::function<void()>> actions;

    // Errors: the handler records the code of the failed request; a call that must
    // know clears it, makes the request, syncs and reads it. Xlib has one handler
    // for the whole process, called on the thread of whichever connection failed:
    // only failures of this connection count.
    static std::atomic<int> lastErrorCode;
    static std::atomic<::Display*> errorConnection;
    int SyncAndTakeError();

    HWND WindowOf(Window xid) const;
    void HandleEvent(XEvent& ev);

    // window_sync.cpp
    void SyncWindow(HWND hwnd);
    void DestroyXWin(HWND hwnd);
    // Gives xw the keyboard and asks the window manager to activate it. A request
    // made again (the first one refused, or not yet answered) is dropped where the
    // window is no longer on the desktop the user is on.
    void ApplyFocus(HWND hwnd, XWin& xw, bool again = false);
    // A managed window on another desktop than the current one is moved to it; true
    // when it was asked to move.
    bool BringToCurrentDesktop(const XWin& xw);
    // The window manager shows xw on the desktop the user is on (or it says nothing
    // of desktops).
    bool OnCurrentDesktop(const XWin& xw);
    // The window manager activated another program's window (_NET_ACTIVE_WINDOW):
    // it covers our windows that are neither managed nor topmost, as it covers the
    // managed ones.
    void OtherProgramActivated();
    // The model's order of our mapped windows, bottom first, as SyncWindow stacks them.
    std::vector<HWND> ModelStacking();
    // The window manager restacked our managed windows (a click raised one, one
    // opened under another): the model's order follows the server's, and what the
    // model stacks next starts from there, so nothing is restacked back.
    void FollowServerStacking();
    // The server's time now (the last event's time may be long past).
    Time ServerTime();
    void ReadCompositor();
    // keyboard.cpp
    // Starts opening the input method, with contexts for the windows there are,
    // the one with the keyboard composing.
    void OpenInputMethod();
    void OpenLocalInputMethod();
    // The display's method servers changed (XIM_SERVERS): one named while the
    // program types without a server is taken from now on.
    void InputMethodServersChanged();
    void CreateInputContexts();
    void CreateInputContext(XWin& xw, bool focused);
    void SelectFilterEvents(Window xid, long mask);
    void HandleKey(XKeyEvent& ev, HWND hwnd);
    // What the input method made of the keys, in order. While it keeps keys too
    // long they are looked up without it; one that never answers is opened anew.
    void TakeFromInputMethod();
    // True while the method has work in hand or an open is due.
    bool InputMethodDue() const;
    void DeliverKey(XKeyEvent& ev, HWND hwnd, KeySym sym, const std::string& text);
    void PlaceCandidates(XWin& xw);
    // hotkeys.cpp
    void HandleRootKey(XKeyEvent& ev);
    void HandleRawEvent(XGenericEventCookie& cookie);
    void SelectRawKeys(bool on);
    // monitors.cpp
    void ReadMonitors(bool announce);
    // selection.cpp
    void HandleSelectionRequest(XSelectionRequestEvent& req);
    void HandleSelectionNotify(XSelectionEvent& ev);
    void HandlePropertyNotify(XPropertyEvent& ev);
    void HandSelectionToManager(std::unique_lock<std::mutex>& lock);
    // Reads and deletes the helper's selection property.
    bool TakeSelectionProperty(std::string* data, Atom* type, int* format);
    // tray.cpp
    void SyncTray();
    bool HandleTrayEvent(XEvent& ev);

    // Selection state (selection.cpp).
    std::wstring clipText;
    bool ownClipboard = false;
    struct Incr {
        Window requestor;
        Atom property;
        Atom type;
        std::string data;
        size_t offset;
    };
    std::vector<Incr> incrSends;
    struct Fetch {
        bool active = false;
        bool done = false;
        bool incr = false;
        bool ok = false;
        std::string data;
    } fetch;
    bool savingToManager = false;
    std::condition_variable selectionCv;

    // Hot keys (hotkeys.cpp).
    unsigned numLockMask = 0, scrollLockMask = 0;
    bool watchAltAlone = false;
    bool altAlone = false;
    std::set<int> rawKeysDown;
    unsigned lastRootKeycode = 0;

    // Tray (tray.cpp).
    Window trayManager = 0;
    Window trayIcon = 0;
    bool trayWanted = false;

private:
    Display() = default;
    void Run();
    void Wake();
    void RunActions();

    std::thread thread_;

public:
    struct Delivery {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> queue;
        bool stop = false;
        bool ended = false;  // the thread has run its last action and returned
    };

private:
    std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> wakePending_{false};
    std::atomic<bool> stop_{false};
    bool runEnded_ = false;
    std::mutex dirtyMutex_;
    std::set<HWND> dirty_;
    std::set<HWND> destroyed_;
    bool trayDirty_ = false;
    std::mutex monitorMutex_;
    std::vector<backend::MonitorDesc> monitors_;

public:
    void SetMonitorsCache(std::vector<backend::MonitorDesc> m);
    std::atomic<bool> lost{false};
};

// A property of 32-bit cardinals (a desktop number, a work area); false when w has none.
bool ReadCardinals(::Display* dpy, Window w, Atom prop, std::vector<long>* out);

// Wide text from UTF-8 (bad bytes become U+FFFD), at most `limit` characters.
std::wstring FromUtf8(const std::string& s, size_t limit);
std::string ToUtf8(const std::wstring& s);

}  // namespace x11
}  // namespace win
