/*
 * Keeps the process's windows and window classes in one table and carries out the Win32 window
 * calls on it. Functions whose names end in Locked work under WindowsLock, which is not recursive.
 * Calls that alter a window read or change it under the lock, release the lock to run window
 * procedures, then look the handle up again, because a procedure may have destroyed the window.
 * ShowWindow, MoveWindow and SetWindowPos meet in SetWindowPosImpl, and DefWindowProcW turns the
 * resulting messages into WM_MOVE and WM_SIZE. Activation reaches the focus the same way, through
 * the default handling of WM_ACTIVATE.
 */
#include "platform/win32/windows.h"

#include <algorithm>

#include "platform/win32/backend/backend.h"
#include "platform/win32/error.h"
#include "platform/win32/input.h"
#include "platform/win32/ipc.h"
#include "platform/win32/monitors.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_model.h"

namespace win {
namespace detail {

namespace {

struct WindowTable {
    std::mutex lock;
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;
    // Topmost windows form the front part of the list and the normal ones follow;
    // FirstNonTopmostLocked relies on this split to find the border.
    std::vector<HWND> topLevel;  // top first
    // Windows share their class record with this map, so a class may leave the map while windows
    // made from it still use it.
    std::map<std::wstring, std::shared_ptr<WindowClass>> classes;  // by folded name
    // Handles are small even numbers from 0x100 on, so never 0, -1 or 0xFFFF, never reused.
    std::uintptr_t nextId = 0x100;
    // One focus and one active window for the whole process, not one per thread; handles are
    // cleared here before the window is erased.
    HWND focus = nullptr;
    HWND active = nullptr;
    // Counts top-level windows placed with CW_USEDEFAULT, so that successive ones are offset from
    // one another.
    int cascade = 0;
};

// The table is made on first use and not deleted, so threads and static destructors that still run
// while the process exits find it intact.
WindowTable& Table() {
    static WindowTable* t = new WindowTable;
    return *t;
}

}  // namespace

// A plain std::mutex: a thread that holds it and calls something that takes it again, such as
// GetFocus, IsWindow or CallProc, deadlocks.
std::mutex& WindowsLock() { return Table().lock; }

// The pointer stays good only while the lock is held; once it is released another thread may erase
// the window. Null and unknown handles give null.
Window* FindWindowLocked(HWND hwnd) {
    auto& t = Table();
    auto it = t.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second.get();
}

// For callers without the lock. The shared pointer keeps the object alive after the lock is
// released, but the window may have left the table by then, and its fields are read without
// protection from changes by other threads.
std::shared_ptr<Window> FindWindowShared(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    auto& t = Table();
    auto it = t.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second;
}

// A handle is the window's id cast to a pointer type, not an address, so a stale handle fails the
// lookup instead of pointing at freed memory.
HWND HandleOf(const Window& w) { return reinterpret_cast<HWND>(w.id); }

std::vector<HWND>& TopLevelOrderLocked() { return Table().topLevel; }

// Adds the origin of each parent up the chain, since a child's rect is relative to its parent. A
// child at (10,20)-(60,40) in a top-level window at (100,200) gives (110,220)-(160,240). Both
// edges move by the parent's left and top, which keeps the size unchanged.
RECT ScreenRectLocked(const Window& w) {
    RECT r = w.rect;
    HWND p = w.parent;
    while (p) {
        Window* pw = FindWindowLocked(p);
        if (!pw) break;
        r.left += pw->rect.left;
        r.right += pw->rect.left;
        r.top += pw->rect.top;
        r.bottom += pw->rect.top;
        p = pw->parent;
    }
    return r;
}

// Walks up until a window without a parent is reached; one hidden ancestor is enough for false. A
// parent that is no longer in the table also gives false.
bool ReallyVisibleLocked(const Window& w) {
    const Window* cur = &w;
    while (cur) {
        if (!cur->visible) return false;
        if (!cur->parent) return true;
        cur = FindWindowLocked(cur->parent);
    }
    return false;
}

// Follows parents, not owners, so an owned dialog is its own root. An unknown handle gives null.
HWND RootLocked(HWND hwnd) {
    Window* w = FindWindowLocked(hwnd);
    while (w && w->parent) {
        Window* p = FindWindowLocked(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? HandleOf(*w) : nullptr;
}

// Reads the procedure under the lock and calls it after the lock is released, because procedures
// call back into functions that take it. The procedure is fetched anew for each message, so one
// replaced through SetWindowLongPtrW takes effect with the next message. It runs on the calling
// thread; SendMessageW is the way to reach a window of another thread.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote) return 0;
        proc = w->proc;
    }
    if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

void NotifyChanged(HWND hwnd) { backend::Current().WindowChanged(hwnd); }
void NotifyDestroyed(HWND hwnd) { backend::Current().WindowDestroyed(hwnd); }

namespace {

// The list a window sits in (top level or its parent's children). Lock held.
std::vector<HWND>* SiblingListLocked(const Window& w) {
    if (w.parent) {
        Window* p = FindWindowLocked(w.parent);
        // A parent that is gone leaves no list to sit in, so callers have to check for null.
        return p ? &p->children : nullptr;
    }
    return &Table().topLevel;
}

// Removes all occurrences and does nothing when the handle is absent, so callers need not check
// first.
void RemoveFromList(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Index of the first non-topmost window of the top-level list.
size_t FirstNonTopmostLocked() {
    // With topmost T1 and T2 ahead of normal N1 the answer is 2, the place where a normal window
    // goes to be the highest of its band. With no normal window it is the list's size, still a
    // valid insert position.
    auto& list = Table().topLevel;
    size_t i = 0;
    while (i < list.size()) {
        Window* w = FindWindowLocked(list[i]);
        if (!w || !w->topmost) break;
        ++i;
    }
    return i;
}

// Keeps owned windows directly above their owners, as the system does.
void FixOwnedOrderLocked() {
    auto& list = Table().topLevel;
    // Several passes, because moving an owner up can leave its own owned window behind. Take A, C,
    // B from the top, where A owns B and B owns C: the first pass lifts B to give B, A, C, the
    // second lifts C to give C, B, A, and the third finds nothing to move. The limit ends the work
    // even if owners form a ring.
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (size_t i = 0; i < list.size(); ++i) {
            Window* w = FindWindowLocked(list[i]);
            if (!w || !w->owner) continue;
            auto ownerIt = std::find(list.begin(), list.end(), w->owner);
            if (ownerIt == list.end()) continue;
            size_t ownerIndex = static_cast<size_t>(ownerIt - list.begin());
            // Only a window below its owner is moved. One that is already above keeps its place,
            // even with other windows in between.
            if (i > ownerIndex) {
                HWND h = list[i];
                list.erase(list.begin() + static_cast<long>(i));
                list.insert(list.begin() + static_cast<long>(ownerIndex), h);
                Window* o = FindWindowLocked(w->owner);
                // An owned window lifted above a topmost owner lands in the topmost band, so it
                // has to count as topmost or the front part of the list would be broken by a
                // normal window.
                if (o && o->topmost) w->topmost = true;
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// Moves w within its sibling list. Children know no topmost band, so the topmost constants just
// mean the top for them; for top-level windows the band is settled first and the place within it
// second.
void PlaceInZOrderLocked(Window& w, HWND insertAfter) {
    HWND self = HandleOf(w);
    std::vector<HWND>* list = SiblingListLocked(w);
    if (!list) return;
    // Taken out first, so that the positions worked out below do not count the window itself.
    RemoveFromList(*list, self);
    if (w.parent) {
        if (insertAfter == HWND_BOTTOM) {
            list->push_back(self);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            list->insert(list->begin(), self);
        } else {
            auto it = std::find(list->begin(), list->end(), insertAfter);
            // An unknown sibling puts the window on top. Otherwise it goes one place after the
            // named one, which is directly below it, since the list runs from top to bottom.
            list->insert(it == list->end() ? list->begin() : it + 1, self);
        }
        return;
    }
    if (insertAfter == HWND_TOPMOST) {
        w.topmost = true;
        list->insert(list->begin(), self);
    } else if (insertAfter == HWND_NOTOPMOST) {
        w.topmost = false;
        // The flag is cleared before the insert, and the window becomes the highest normal one,
        // just under the topmost band.
        list->insert(list->begin() + static_cast<long>(FirstNonTopmostLocked()), self);
    } else if (insertAfter == HWND_TOP) {
        // The top means the top of the window's own band: index 0 for a topmost window, the first
        // normal place for the others. A normal window therefore cannot rise over a topmost one
        // this way.
        size_t at = w.topmost ? 0 : FirstNonTopmostLocked();
        list->insert(list->begin() + static_cast<long>(at), self);
    } else if (insertAfter == HWND_BOTTOM) {
        // Going to the bottom takes the window out of the topmost band, since the end of the list
        // belongs to the normal windows.
        w.topmost = false;
        list->push_back(self);
    } else {
        auto it = std::find(list->begin(), list->end(), insertAfter);
        if (it == list->end()) {
            size_t at = w.topmost ? 0 : FirstNonTopmostLocked();
            list->insert(list->begin() + static_cast<long>(at), self);
        } else {
            // Directly below that window, in its band.
            Window* after = FindWindowLocked(insertAfter);
            w.topmost = after && after->topmost;
            list->insert(it + 1, self);
        }
    }
    // The style bit mirrors the topmost flag, so GetWindowLongPtrW with GWL_EXSTYLE reports the
    // band the window was just given.
    if (w.topmost)
        w.exStyle |= WS_EX_TOPMOST;
    else
        w.exStyle &= ~WS_EX_TOPMOST;
    FixOwnedOrderLocked();
}

// Larger windows keep a picture of this size (their top-left part): no display
// shows more, and a bad size must not exhaust memory.
constexpr LONG kMaxSurfaceSide = 8192;

// Fits the pixel buffer to the window's rect and keeps the part both sizes share. New pixels are
// zero, which is fully transparent in premultiplied BGRA. Must run after w.rect has its new value.
void ResizeSurfaceLocked(Window& w) {
    int width = std::min(kMaxSurfaceSide, std::max<LONG>(0, w.rect.right - w.rect.left));
    int height = std::min(kMaxSurfaceSide, std::max<LONG>(0, w.rect.bottom - w.rect.top));
    // With an unchanged size the pixels stay as they are, without a new allocation.
    if (width == w.surfaceWidth && height == w.surfaceHeight) return;
    std::vector<std::uint32_t> next(static_cast<size_t>(width) * height, 0);
    // Copied by row and column because the row length changes: when a width of 3 grows to 5, the
    // pixel at x 2, y 1 moves from index 5 to index 7.
    for (int y = 0; y < std::min(height, w.surfaceHeight); ++y)
        for (int x = 0; x < std::min(width, w.surfaceWidth); ++x)
            next[static_cast<size_t>(y) * width + x] = w.surface[static_cast<size_t>(y) * w.surfaceWidth + x];
    w.surface.swap(next);
    w.surfaceWidth = width;
    w.surfaceHeight = height;
}

// CreateWindowExW calls this with WindowsLock held, so the backend's Monitors must answer without
// taking that lock. The first monitor listed counts as the primary one, and a fixed area stands in
// when there is none.
RECT PrimaryWork() {
    auto mons = backend::Current().Monitors();
    return mons.empty() ? RECT{0, 0, 1024, 768} : mons.front().work;
}

// The window that becomes active when the active one goes away.
HWND NextActivatableLocked(HWND leaving) {
    Window* lw = FindWindowLocked(leaving);
    // The owner comes first, so closing a dialog returns to the window it belongs to, provided
    // that one is visible and enabled.
    if (lw && lw->owner) {
        Window* o = FindWindowLocked(lw->owner);
        if (o && o->visible && !o->destroying && o->enabled) return lw->owner;
    }
    // Otherwise the highest suitable window in the z-order is taken. Windows that refuse
    // activation are passed over, and so are those that are both tool windows and layered. Null
    // means nothing is left to activate.
    for (HWND h : Table().topLevel) {
        if (h == leaving) continue;
        Window* w = FindWindowLocked(h);
        if (w && w->visible && !w->destroying && w->enabled && !(w->exStyle & WS_EX_NOACTIVATE) &&
            !(w->exStyle & WS_EX_TOOLWINDOW && w->exStyle & WS_EX_LAYERED))
            return h;
    }
    return nullptr;
}

// Takes the lock itself, so it must not be called with the lock held. It climbs parents and not
// owners: a dialog does not count as inside its owner.
bool IsSelfOrChildOf(HWND hwnd, HWND ancestor) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    while (w) {
        if (HandleOf(*w) == ancestor) return true;
        w = w->parent ? FindWindowLocked(w->parent) : nullptr;
    }
    return false;
}

void DestroyRecursive(HWND hwnd);

}  // namespace

// Example with normal windows: the list is A, B, C, D and the display reports D above B. They hold
// places 1 and 3, and dealing D and B into those gives A, D, C, B. A and C, which the display did
// not name, have not moved.
void FollowDisplayOrderLocked(const std::vector<HWND>& shown) {
    auto& list = Table().topLevel;
    // Each band keeps its places in the list; the display's order is dealt into
    // them, so windows it does not show keep theirs.
    for (const bool band : {true, false}) {
        std::vector<size_t> places;
        std::vector<HWND> order;
        for (HWND h : shown) {
            // Handles that are unknown, that belong to children or that are of the other band are
            // dropped here, so a report mixing both bands cannot carry a window across the border.
            const Window* w = FindWindowLocked(h);
            if (w && !w->parent && w->topmost == band) order.push_back(h);
        }
        for (size_t i = 0; i < list.size(); ++i)
            if (std::find(order.begin(), order.end(), list[i]) != order.end()) places.push_back(i);
        if (places.size() != order.size()) continue;  // one named twice, or not in the list
        for (size_t i = 0; i < places.size(); ++i) list[places[i]] = order[i];
    }
    // The display's order may have put an owned window under its owner, so the rule about owners
    // is applied again.
    FixOwnedOrderLocked();
}

// Unlinks the thread's windows and tells input and the backend, but runs no window procedure.
void DestroyThreadWindows(DWORD threadId) {
    std::vector<HWND> gone;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        auto& t = Table();
        // Handles are gathered first, because erasing from the map while this loop walks it would
        // invalidate its iterator.
        for (auto& [id, w] : t.windows)
            if (w->threadId == threadId && !w->remote) gone.push_back(HandleOf(*w));
        for (HWND h : gone) {
            RemoveFromList(t.topLevel, h);
            // A window may be the child of another thread's window, which lives on, so the
            // children lists of all windows are searched.
            for (auto& [id, w] : t.windows) RemoveFromList(w->children, h);
            if (t.focus == h) t.focus = nullptr;
            if (t.active == h) t.active = nullptr;
        }
        for (HWND h : gone) t.windows.erase(reinterpret_cast<std::uintptr_t>(h));
    }
    // Done after the lock is released, with handles that no longer resolve; the callees can use
    // them as keys only.
    for (HWND h : gone) {
        ForgetWindowInput(h);
        NotifyDestroyed(h);
    }
}

}  // namespace detail

using namespace detail;

// The address of a static variable serves as a unique handle that is not null. Nothing is stored
// behind it.
HINSTANCE GetWindowsInstance() {
    static int marker;
    return &marker;
}

// Copies the caller's fields, so the WNDCLASSEXW need not outlive the call. Class names given as
// atoms are refused here and in the other class calls: lookup goes by name alone.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    std::lock_guard<std::mutex> lock(WindowsLock());
    auto& classes = Table().classes;
    // The key is folded, so names that differ only in case are the same class, while the record
    // keeps the spelling it was registered with.
    std::wstring key = FoldCase(cls->name);
    if (classes.count(key)) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    classes[key] = cls;
    // Not zero, which is how callers recognise success: the first class registered gets 0xC001.
    return static_cast<ATOM>(0xC000 + classes.size());
}

// Widens the older structure and shares the other path. Fields that WNDCLASSW lacks stay zero.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) return 0;
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// Only the table entry goes. Windows of the class hold their own reference and work on, but new
// ones can no longer be created from it. The instance is ignored, as names are unique in the whole
// process.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    std::lock_guard<std::mutex> lock(WindowsLock());
    return Table().classes.erase(FoldCase(className)) ? TRUE : FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
    if (!className || IS_INTRESOURCE(className) || !out) return FALSE;
    std::lock_guard<std::mutex> lock(WindowsLock());
    auto it = Table().classes.find(FoldCase(className));
    if (it == Table().classes.end()) {
        SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    const WindowClass& c = *it->second;
    *out = WNDCLASSEXW{};
    out->cbSize = sizeof *out;
    out->style = c.style;
    out->lpfnWndProc = c.proc;
    out->hInstance = c.instance;
    out->hIcon = c.icon;
    out->hCursor = c.cursor;
    out->hbrBackground = c.background;
    // Points into the class record instead of a copy, so it is valid only as long as that record
    // lives, that is while the class is registered or a window still uses it.
    out->lpszClassName = c.name.c_str();
    return TRUE;
}

// Puts the window into the table first and then sends the creation messages, since CallProc finds
// the procedure by handle. The window stays hidden until ShowWindow at the end. A procedure can
// refuse creation through WM_NCCREATE or WM_CREATE, or destroy the window on the way, and the
// caller then gets null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className || IS_INTRESOURCE(className)) {
        SetLastError(1411);
        return nullptr;
    }
    CurrentQueue();  // a window's thread always has a queue, so sends to it are answered
    auto w = std::make_shared<Window>();
    HWND hwnd;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        auto& t = Table();
        auto it = t.classes.find(FoldCase(className));
        if (it == t.classes.end()) {
            SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
            return nullptr;
        }
        // Checked under the same lock that later links the child, so the parent cannot vanish in
        // between.
        if (parent && !FindWindowLocked(parent)) {
            SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
            return nullptr;
        }
        if ((style & WS_CHILD) && !parent) {
            SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        w->id = t.nextId;
        t.nextId += 2;
        if (t.nextId == 0xFFFF) t.nextId += 2;
        w->cls = it->second;
        w->proc = w->cls->proc;
        w->title = windowName && !IS_INTRESOURCE(windowName) ? windowName : L"";
        // Visibility is kept in the visible flag and not in the stored style. The window is thus
        // hidden while it handles WM_CREATE, and ShowWindow sees a real change from hidden to
        // shown.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance ? instance : GetWindowsInstance();
        w->threadId = GetCurrentThreadId();
        w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child the menu argument carries the control id, as in Win32.
            w->controlId = reinterpret_cast<LONG_PTR>(menu);
        } else if (parent) {
            // Ownership is between top-level windows: when a button is passed as the parent of a
            // popup, the window holding the button becomes the owner.
            w->owner = RootLocked(parent);
        }
        // A default x makes y default too, whatever the caller passed for it. Top-level windows
        // step down and right by 26 pixels, from 0 to 182, and the ninth starts at the work area's
        // corner again.
        if (x == CW_USEDEFAULT) {
            if (style & WS_CHILD) {
                x = y = 0;
            } else {
                RECT work = PrimaryWork();
                int step = 26 * (t.cascade++ % 8);
                x = work.left + step;
                y = work.top + step;
            }
        }
        // A default width likewise replaces the height. On a work area of 1920 by 1040 the window
        // becomes 1440 by 780.
        if (width == CW_USEDEFAULT) {
            if (style & WS_CHILD) {
                width = height = 0;
            } else {
                RECT work = PrimaryWork();
                width = (work.right - work.left) * 3 / 4;
                height = (work.bottom - work.top) * 3 / 4;
            }
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        w->restoreRect = w->rect;
        hwnd = HandleOf(*w);
        t.windows[w->id] = w;
        if (w->parent) {
            // A new child goes on top of its siblings, the front of the list.
            FindWindowLocked(w->parent)->children.insert(FindWindowLocked(w->parent)->children.begin(), hwnd);
        } else {
            // A new window enters at the top of its band, and owned windows are then lifted over
            // their owners where needed.
            size_t at = w->topmost ? 0 : FirstNonTopmostLocked();
            t.topLevel.insert(t.topLevel.begin() + static_cast<long>(at), hwnd);
            FixOwnedOrderLocked();
        }
        ResizeSurfaceLocked(*w);
    }
    if (!(style & WS_CHILD)) ipc::EnsureListener();

    // Position and size are passed with CW_USEDEFAULT already replaced by real numbers, while the
    // instance, menu and parent are passed just as the caller gave them.
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!(style & WS_CHILD)) {
        MINMAXINFO mmi{};
        RECT work = PrimaryWork();
        mmi.ptMaxSize = {work.right - work.left, work.bottom - work.top};
        mmi.ptMaxPosition = {work.left, work.top};
        mmi.ptMinTrackSize = {0, 0};
        mmi.ptMaxTrackSize = {100000, 100000};
        // This reaches the procedure before WM_NCCREATE. A procedure that stores its object
        // pointer on WM_NCCREATE has to cope with finding none here.
        CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        // The window is already in the table, so refusing means a full DestroyWindow, with
        // WM_DESTROY and WM_NCDESTROY. The error is set afterwards because the procedures run by
        // it may set their own.
        DestroyWindow(hwnd);
        SetLastError(1400);
        return nullptr;
    }
    RECT calc{x, y, x + width, y + height};
    CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    // Here -1 refuses, unlike WM_NCCREATE, where 0 does. A procedure that returns 0 from WM_CREATE
    // accepts the window.
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(1400);
        return nullptr;
    }
    // The procedure may have destroyed its own window during WM_CREATE without returning -1.
    if (!IsWindow(hwnd)) return nullptr;
    // The rect was set directly and not through SetWindowPosImpl, so the window would not hear of
    // its first size and place without these two messages.
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    // Children are shown with SW_SHOWNA, so creating a control does not take the activation from
    // the window in use.
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace detail {
namespace {

// Sends the farewell messages only; DestroyWindow takes the windows out of the tables afterwards,
// so handles still work inside the handlers. For A with child B the order is WM_DESTROY to A,
// WM_DESTROY to B, WM_NCDESTROY to B, WM_NCDESTROY to A.
void DestroyRecursive(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        // A copy, because handlers run without the lock and may change the list. A child that a
        // handler destroys meanwhile is no longer found and its turn ends at the check above.
        children = w->children;
    }
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : children) DestroyRecursive(c);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
}

}  // namespace
}  // namespace detail

// Works in stages: owned windows go first, then activation, focus and capture leave the window,
// the subtree gets its messages, the table entries are erased, and timers, input and the backend
// are cleaned up last. The handle resolves until the erasing stage, so handlers can still query
// the window.
BOOL DestroyWindow(HWND hwnd) {
    DWORD owner;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote) {
            SetLastError(1400);
            return FALSE;
        }
        // Procedures run on the thread that created the window, so other threads are turned away.
        // They can post or send WM_CLOSE, whose default handling calls this on the right thread.
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler for WM_DESTROY may call DestroyWindow on the same window again; the flag
        // answers that with success and prevents a second round of messages.
        if (w->destroying) return TRUE;
        w->destroying = true;
        // This is the id of the owning thread, kept because the timers are removed after the
        // window has left the table.
        owner = w->threadId;
    }
    // Owned windows go first.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        for (auto& [id, w] : Table().windows)
            if (w->owner == hwnd) owned.push_back(HandleOf(*w));
    }
    // Destroyed from a copied list without the lock, since this call takes the lock itself and
    // runs procedures.
    for (HWND o : owned) DestroyWindow(o);

    // Hidden first: activation and focus move on.
    HWND nextActive = nullptr;
    bool wasActive = false, hadFocus = false;
    std::vector<HWND> subtree;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (w) {
            w->visible = false;
            auto& t = Table();
            wasActive = t.active == hwnd;
            if (wasActive) nextActive = NextActivatableLocked(hwnd);
        }
    }
    // Noted before the activation moves on, because that normally takes the focus along.
    if (GetFocus() && IsSelfOrChildOf(GetFocus(), hwnd)) hadFocus = true;
    if (wasActive) {
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            // Cleared first, so SetActiveWindow below sees no previous window and the one being
            // destroyed gets no WM_ACTIVATE.
            Table().active = nullptr;
        }
        if (nextActive)
            SetActiveWindow(nextActive);
    }
    // The focus still inside (the window was not the active one, so no activation
    // moved it on): it is told it loses the focus before it goes, as the system does,
    // so a field being edited ends its edit and keeps what was typed.
    if (HWND f = GetFocus(); hadFocus && f && IsSelfOrChildOf(f, hwnd)) {
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            // The table is updated before the message, so a handler that asks GetFocus no longer
            // sees the old window.
            Table().focus = nullptr;
        }
        SendMessageW(f, WM_KILLFOCUS, 0, 0);
    }
    if (GetCapture() && IsSelfOrChildOf(GetCapture(), hwnd)) ReleaseCapture();

    DestroyRecursive(hwnd);

    // Gone from every table; the handle is never handed out again.
    std::vector<HWND> gone;
    HWND parent = nullptr;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        auto& t = Table();
        // The subtree is read afresh with a stack, because the handlers run by DestroyRecursive
        // may have added or destroyed children.
        std::vector<HWND> stack{hwnd};
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            Window* w = FindWindowLocked(h);
            if (!w) continue;
            for (HWND c : w->children) stack.push_back(c);
            gone.push_back(h);
        }
        Window* w = FindWindowLocked(hwnd);
        if (w) {
            parent = w->parent;
            if (std::vector<HWND>* list = SiblingListLocked(*w)) RemoveFromList(*list, hwnd);
            RemoveFromList(t.topLevel, hwnd);
        }
        // Focus and active are checked against the whole subtree, not just the root, so neither is
        // left naming an erased child.
        for (HWND h : gone) {
            if (t.focus == h) t.focus = nullptr;
            if (t.active == h) t.active = nullptr;
            t.windows.erase(reinterpret_cast<std::uintptr_t>(h));
        }
    }
    for (HWND h : gone) {
        // Outside the lock, and with the saved thread id, because the window can no longer be
        // looked up.
        KillWindowTimers(h, owner);
        ForgetWindowInput(h);
        NotifyDestroyed(h);
    }
    // A child's picture goes with it: its parent shows without it.
    if (parent) NotifyChanged(parent);
    return TRUE;
}

// For a window of another process the table entry proves nothing about the present, so the other
// process is asked on each call, without the lock held.
BOOL IsWindow(HWND hwnd) {
    std::shared_ptr<Window> w = FindWindowShared(hwnd);
    if (!w) return FALSE;
    if (w->remote) return ipc::RemoteWindowExists(w->remotePid, w->remoteId) ? TRUE : FALSE;
    return TRUE;
}

// True only when the whole chain of parents is visible too: a shown control in a hidden dialog
// answers FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    return w && !w->remote && ReallyVisibleLocked(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    return w && w->iconic ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    return w && w->zoomed ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked: disabling an
// enabled window gives FALSE and enabling it again gives TRUE. WM_ENABLE is sent only on a real
// change, after the lock is released.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool was;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        was = !w->enabled;
        if (w->enabled == (enable != FALSE)) return was ? TRUE : FALSE;
        w->enabled = enable != FALSE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    CallProc(hwnd, WM_ENABLE, enable, 0);
    return was ? TRUE : FALSE;
}

// Counts descendants at any depth, but not the window itself.
BOOL IsChild(HWND parent, HWND hwnd) { return hwnd != parent && IsSelfOrChildOf(hwnd, parent) ? TRUE : FALSE; }

// For a window of another process the id of that process is stored and the returned thread id is
// 0, so 0 alone does not mean that the handle is bad.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return 0;
    if (processId) *processId = w->remote ? static_cast<DWORD>(w->remotePid) : GetCurrentProcessId();
    return w->remote ? 0 : w->threadId;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    // The stored style lacks the current show state, which is kept in separate flags, so the three
    // bits are merged in when read.
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) |
                                                 (w->iconic ? WS_MINIMIZE : 0) | (w->zoomed ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->controlId;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Returns the old value and sends no messages, so callers who need a repaint or a new layout after
// a style change have to ask for it.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // This is how a window is subclassed: the caller keeps the returned procedure and passes
        // on what it does not handle through CallWindowProcW.
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
        // As on Windows, the visible bit itself shows or hides, without messages.
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        // The minimized and maximized bits are dropped from the value and leave iconic and zoomed
        // as they were; those states change through ShowWindow.
        w->visible = (static_cast<DWORD>(value) & WS_VISIBLE) != 0;
        break;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    case GWLP_ID:
        old = w->controlId;
        w->controlId = value;
        break;
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // Sets the owner of a top-level window. For a child the value is ignored; SetParent moves
        // children.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    // An old value of 0 is legitimate, for example user data not set before. Clearing the error
    // lets callers tell that from a failure.
    SetLastError(ERROR_SUCCESS);
    return old;
}

DWORD GetClassLongW(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !w->cls) return 0;
    return index == GCL_STYLE ? w->cls->style : 0;
}

namespace {
// Always ends the copied text with a zero, cutting it if needed, and returns the length without
// that zero: "Hello" into a buffer of 4 stores "Hel" and returns 3. Without a buffer or room it
// stores nothing and returns 0.
int CopyText(const std::wstring& s, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    int n = std::min<int>(static_cast<int>(s.size()), maxCount - 1);
    std::copy(s.begin(), s.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}
}  // namespace

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
    std::wstring name;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || !w->cls) {
            SetLastError(1400);
            return 0;
        }
        name = w->cls->name;
    }
    return CopyText(name, buffer, maxCount);
}

// Goes through a message and not the table, so a control that keeps its own text can answer. A
// negative count is passed as 0, because WPARAM is unsigned and would turn it into a huge one.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(0, maxCount)),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        SetLastError(1400);
        return nullptr;
    }
    // Owner and first child come from the window itself; the commands below need its sibling list.
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* list = SiblingListLocked(*w);
    if (!list || list->empty()) return nullptr;
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    // Next means lower in the z-order and previous means higher, as the list starts at the top.
    // The ends give null.
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

// Falls back to the owner for top-level windows; GetAncestor with GA_PARENT reports the real
// parent only.
HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Moves the window between lists while it keeps its place on the screen. Null makes it a top-level
// window. No messages are sent.
HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(child);
    if (!w || (newParent && !FindWindowLocked(newParent))) return nullptr;
    HWND old = w->parent;
    // Taken before the parent changes, since the screen place is worked out through the current
    // parent.
    RECT screen = ScreenRectLocked(*w);
    if (std::vector<HWND>* list = SiblingListLocked(*w)) RemoveFromList(*list, child);
    w->parent = newParent;
    if (newParent) {
        Window* p = FindWindowLocked(newParent);
        RECT pr = ScreenRectLocked(*p);
        // A window at (300,200) on the screen that moves into a parent at (100,50) gets the
        // relative place (200,150).
        w->rect = RECT{screen.left - pr.left, screen.top - pr.top, screen.right - pr.left, screen.bottom - pr.top};
        w->style |= WS_CHILD;
        p->children.insert(p->children.begin(), child);
    } else {
        w->rect = screen;
        w->style &= ~WS_CHILD;
        Table().topLevel.insert(Table().topLevel.begin() + static_cast<long>(FirstNonTopmostLocked()), child);
    }
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    // Null for a top-level window, even an owned one.
    if (flags == GA_PARENT) return w->parent;
    HWND root = RootLocked(hwnd);
    // Climbs from the root through owners: from a button in a dialog to the dialog, then to the
    // main window that owns it.
    if (flags == GA_ROOTOWNER) {
        Window* r = FindWindowLocked(root);
        while (r && r->owner && FindWindowLocked(r->owner)) r = FindWindowLocked(r->owner);
        return r ? HandleOf(*r) : root;
    }
    return root;
}

// A fixed value below 0x100, where window handles start, so it cannot clash with one. It is not in
// the table, so lookups treat it as unknown, and GetTopWindow compares against it explicitly.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10)); }

HWND GetTopWindow(HWND parent) {
    if (!parent || parent == GetDesktopWindow()) {
        std::lock_guard<std::mutex> lock(WindowsLock());
        return Table().topLevel.empty() ? nullptr : Table().topLevel.front();
    }
    return GetWindow(parent, GW_CHILD);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> snapshot;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        // A copy, since the callback runs without the lock and may create, destroy or restack
        // windows. Those that disappear meanwhile are skipped below.
        snapshot = Table().topLevel;
    }
    for (HWND h : snapshot) {
        if (!FindWindowShared(h)) continue;
        if (!proc(h, param)) break;
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> all;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        std::vector<HWND> stack;
        Window* p = FindWindowLocked(parent);
        if (!p) return FALSE;
        // Children are pushed in reverse so that the topmost is popped first. With children A and
        // B, where A holds A1, the callback sees A, A1, B: a parent before its descendants,
        // siblings from the top down.
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            all.push_back(h);
            Window* w = FindWindowLocked(h);
            if (w)
                for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
        }
    }
    for (HWND h : all) {
        if (!FindWindowShared(h)) continue;
        if (!proc(h, param)) break;
    }
    return TRUE;
}

// Searches this process from the top of the z-order, then asks the others. A class name matches
// without regard to case, a title has to match exactly, and a null argument matches anything.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        for (HWND h : Table().topLevel) {
            Window* w = FindWindowLocked(h);
            if (!w || w->destroying) continue;
            if (className && !IS_INTRESOURCE(className) && FoldCase(w->cls->name) != FoldCase(className)) continue;
            if (windowName && w->title != windowName) continue;
            return h;
        }
    }
    // Other processes are searched by class name only, so a search by title alone ends here.
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    std::wstring title = windowName ? windowName : L"";
    int pid = 0;
    // Called without the lock, so other threads can use their windows while the answer is awaited.
    std::uintptr_t remoteId = ipc::FindRemoteWindow(className, windowName ? &title : nullptr, &pid);
    if (!remoteId) return nullptr;
    std::lock_guard<std::mutex> lock(WindowsLock());
    auto& t = Table();
    // An entry made by an earlier search is used again, so repeated searches for the same window
    // give the same handle.
    for (auto& [id, w] : t.windows)
        if (w->remote && w->remotePid == pid && w->remoteId == remoteId) return HandleOf(*w);
    auto w = std::make_shared<Window>();
    w->id = t.nextId;
    t.nextId += 2;
    w->remote = true;
    w->remotePid = pid;
    w->remoteId = remoteId;
    auto cls = std::make_shared<WindowClass>();
    cls->name = className;
    w->cls = cls;
    w->title = title;
    t.windows[w->id] = w;
    return HandleOf(*w);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !rect || w->remote) {
        SetLastError(1400);
        return FALSE;
    }
    *rect = ScreenRectLocked(*w);
    return TRUE;
}

// The client area is the whole window: no frame or caption is taken off. This is why
// ClientToScreen and ScreenToClient only shift by the window's top-left corner.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !rect || w->remote) {
        SetLastError(1400);
        return FALSE;
    }
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !point) return FALSE;
    RECT r = ScreenRectLocked(*w);
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !point) return FALSE;
    RECT r = ScreenRectLocked(*w);
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

// Null for either window stands for the screen, with its origin at 0,0. From a window at (100,50)
// to one at (30,20) the shift is 70 and 30, so (5,5) becomes (75,35).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    POINT offFrom{0, 0}, offTo{0, 0};
    if (from) {
        Window* w = FindWindowLocked(from);
        if (!w) return 0;
        RECT r = ScreenRectLocked(*w);
        offFrom = {r.left, r.top};
    }
    if (to) {
        Window* w = FindWindowLocked(to);
        if (!w) return 0;
        RECT r = ScreenRectLocked(*w);
        offTo = {r.left, r.top};
    }
    LONG dx = offFrom.x - offTo.x, dy = offFrom.y - offTo.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Packs the shift into one number, x in the low word and y in the high word. It is 0 for two
    // windows with the same origin as well as for an unknown handle.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

namespace detail {
namespace {

// Right and bottom edges lie outside: a window from x 10 to 20 takes 10 to 19. With a region set,
// the point must also fall into one of its rectangles, so a region without rectangles takes
// nothing.
bool InRegionLocked(const Window& w, POINT screen) {
    RECT r = ScreenRectLocked(w);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return false;
    if (!w.hasRegion) return true;
    POINT local{screen.x - r.left, screen.y - r.top};
    for (const RECT& rr : w.region)
        if (local.x >= rr.left && local.x < rr.right && local.y >= rr.top && local.y < rr.bottom) return true;
    return false;
}

HWND DeepestChildLocked(HWND hwnd, POINT screen) {
    Window* w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    // The first visible child from the top that contains the point wins, then its own children are
    // tried. A child is reached only through its parent, so the part of it that sticks out of the
    // parent takes no clicks.
    for (HWND c : w->children) {
        Window* cw = FindWindowLocked(c);
        if (cw && cw->visible && InRegionLocked(*cw, screen)) return DeepestChildLocked(c, screen);
    }
    return hwnd;
}

}  // namespace

// Top-level window under a screen point that takes the mouse. Lock held.
bool LayeredTransparentAtLocked(const Window& w, POINT pt) {
    if (w.constantAlpha == 0) return true;
    // With constant alpha alone the window is equally opaque all over, so it takes the mouse
    // everywhere unless that alpha is 0.
    if (!w.layeredPerPixel) return false;
    RECT r = ScreenRectLocked(w);
    int x = pt.x - r.left, y = pt.y - r.top;
    // The surface can be smaller than the window because its sides are capped; beyond it nothing
    // is shown, so the click goes through.
    if (x < 0 || y < 0 || x >= w.surfaceWidth || y >= w.surfaceHeight) return true;
    size_t i = static_cast<size_t>(y) * static_cast<size_t>(w.surfaceWidth) + static_cast<size_t>(x);
    // Alpha is the top byte of a pixel: 0x01000000 is barely visible and still takes the click,
    // while one with a top byte of 0 lets it through.
    return i >= w.surface.size() || (w.surface[i] >> 24) == 0;
}

HWND WindowAtLocked(POINT pt) {
    for (HWND h : Table().topLevel) {
        Window* w = FindWindowLocked(h);
        if (!w || !w->visible || w->destroying || w->iconic) continue;
        if (w->exStyle & WS_EX_TRANSPARENT) continue;
        // A layered window shows nothing before it gets its first picture or its attributes, so it
        // must not catch clicks until then.
        if ((w->exStyle & WS_EX_LAYERED) && !w->layeredShown) continue;
        if (!InRegionLocked(*w, pt)) continue;
        // A layered window takes clicks only where it shows something: a fully transparent
        // pixel (an empty band of a shadow) lets the click through to what lies below.
        if ((w->exStyle & WS_EX_LAYERED) && LayeredTransparentAtLocked(*w, pt)) continue;
        return DeepestChildLocked(h, pt);
    }
    return nullptr;
}

HWND WindowAtInLocked(HWND top, POINT pt) {
    Window* w = FindWindowLocked(top);
    // Only this window is tested here, not those above it in the list, since the display has
    // already decided that it is the one hit.
    if (!w || w->parent || !w->visible || w->destroying || !InRegionLocked(*w, pt)) return nullptr;
    if ((w->exStyle & WS_EX_TRANSPARENT) || ((w->exStyle & WS_EX_LAYERED) && LayeredTransparentAtLocked(*w, pt)))
        return WindowAtLocked(pt);
    return DeepestChildLocked(top, pt);
}

}  // namespace detail

HWND WindowFromPoint(POINT point) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    return WindowAtLocked(point);
}

// Looks at direct children only and includes hidden ones, unlike WindowFromPoint. The point is in
// the parent's client coordinates. When no child is hit, the answer is the parent if the point is
// inside it, otherwise null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* p = FindWindowLocked(parent);
    if (!p) return nullptr;
    RECT pr = ScreenRectLocked(*p);
    POINT screen{point.x + pr.left, point.y + pr.top};
    for (HWND c : p->children) {
        Window* cw = FindWindowLocked(c);
        if (!cw) continue;
        RECT r = ScreenRectLocked(*cw);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return c;
    }
    if (point.x < 0 || point.y < 0 || point.x >= pr.right - pr.left || point.y >= pr.bottom - pr.top) return nullptr;
    return parent;
}

namespace detail {

// The common path of SetWindowPos, MoveWindow and ShowWindow's placement.
BOOL SetWindowPosImpl(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, WPARAM sizeType) {
    WINDOWPOS wp{};
    bool isChild;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote || w->destroying) {
            SetLastError(1400);
            return FALSE;
        }
        isChild = w->parent != nullptr;
        // A window that takes no keyboard (a shadow, a guide picture) is shown, placed
        // and raised without being activated; only an explicit activation makes it active.
        if (w->exStyle & WS_EX_NOACTIVATE) flags |= SWP_NOACTIVATE;
        wp.hwnd = hwnd;
        wp.hwndInsertAfter = insertAfter;
        // The message carries the full resulting place even when move or size is suppressed. For
        // children these are parent coordinates, as in rect.
        wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
        wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
        wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(0, cx);
        wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(0, cy);
        wp.flags = flags;
        // A window cannot be placed after itself, so the request leaves the z-order alone.
        if (insertAfter == hwnd) wp.flags |= SWP_NOZORDER;
    }
    // The procedure may rewrite wp, and the steps below read place, z-order and show flags from
    // it. Whether to activate is decided by the caller's flags, not by what the procedure leaves
    // in wp.
    if (!(flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool becameVisible = false, becameHidden = false;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        // Compared again with the current rect, because the procedure may have changed wp. The
        // flags then tell WM_WINDOWPOSCHANGED what really happened, and DefWindowProcW derives
        // WM_MOVE and WM_SIZE from them.
        bool moved = wp.x != w->rect.left || wp.y != w->rect.top;
        bool sized = wp.cx != w->rect.right - w->rect.left || wp.cy != w->rect.bottom - w->rect.top;
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized) wp.flags |= SWP_NOSIZE;
        w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
        // Remembers the last normal placement. While the window is maximized or minimized it is
        // left alone, so ShowWindow has to set those flags before it calls this function.
        if (!w->zoomed && !w->iconic) w->restoreRect = w->rect;
        if (!(wp.flags & SWP_NOZORDER)) PlaceInZOrderLocked(*w, wp.hwndInsertAfter);
        if ((wp.flags & SWP_SHOWWINDOW) && !w->visible) {
            w->visible = true;
            becameVisible = true;
        }
        if ((wp.flags & SWP_HIDEWINDOW) && w->visible) {
            w->visible = false;
            becameHidden = true;
        }
        if (sized) {
            ResizeSurfaceLocked(*w);
            InvalidateLocked(*w, nullptr, true);
        }
        // A window that was hidden needs a fresh picture even when its size did not change.
        if (becameVisible) InvalidateLocked(*w, nullptr, true);
    }
    (void)sizeType;
    // The show state travels in wParam, so that the default handling can pass SIZE_MAXIMIZED on
    // with WM_SIZE.
    CallProc(hwnd, WM_WINDOWPOSCHANGED, sizeType, reinterpret_cast<LPARAM>(&wp));
    NotifyChanged(hwnd);
    if (becameHidden) {
        bool wasActive;
        HWND next = nullptr;
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            // A hidden window must not stay active. The handler just run may already have
            // activated another, so the table is asked now.
            wasActive = Table().active == hwnd;
            if (wasActive) next = NextActivatableLocked(hwnd);
        }
        if (wasActive) {
            if (next)
                SetActiveWindow(next);
            else
                SetActiveWindow(nullptr);
        }
    }
    // Comes last, when the window is placed and visible. Children are left out, and a window
    // destroyed by one of the messages fails the visibility test.
    if (!isChild && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd)) SetActiveWindow(hwnd);
    return TRUE;
}

}  // namespace detail

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return SetWindowPosImpl(hwnd, insertAfter, x, y, cx, cy, flags, 0);
}

// Changes place and size only; the window keeps its z-order and is not activated.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPosImpl(hwnd, nullptr, x, y, width, height,
                            SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW), 0);
}

// Leaves activation allowed, so a visible top-level window becomes active as well as raised.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Returns whether the window was visible before, not whether the call worked. The state is read
// once at the start, and the messages and the placement then follow from the command.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    bool wasVisible, isChild, iconic, zoomed;
    RECT restore;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote) {
            SetLastError(1400);
            return FALSE;
        }
        wasVisible = w->visible;
        isChild = w->parent != nullptr;
        iconic = w->iconic;
        zoomed = w->zoomed;
        restore = w->restoreRect;
    }
    UINT noActivate = isChild ? SWP_NOACTIVATE : 0;
    switch (cmdShow) {
    case SW_HIDE:
        // Nothing to do for a hidden window, and no WM_SHOWWINDOW is sent.
        if (!wasVisible) return FALSE;
        CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, 0);
        // The focus can still be inside when the hidden window was a child or not the active one.
        // It goes to the active window, or nowhere if there is no other.
        if (GetFocus() && IsSelfOrChildOf(GetFocus(), hwnd)) {
            HWND active = GetActiveWindow();
            SetFocus(active && active != hwnd ? active : nullptr);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            Window* w = FindWindowLocked(hwnd);
            if (w) {
                // Minimizing keeps the rect and only sets the flag. The window still counts as
                // visible, so hit-testing has to check iconic separately.
                w->iconic = true;
                w->visible = true;
            }
        }
        if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // Sent directly, because no size change takes place from which SetWindowPosImpl could
        // derive it.
        CallProc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        NotifyChanged(hwnd);
        if (GetActiveWindow() == hwnd) {
            HWND next;
            {
                std::lock_guard<std::mutex> lock(WindowsLock());
                next = NextActivatableLocked(hwnd);
            }
            SetActiveWindow(next);
        }
        break;
    }
    case SW_MAXIMIZE: {
        HMONITOR mon = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(mon, &mi);
        MINMAXINFO mmi{};
        // The monitor's work area is offered as the default; the procedure may replace size and
        // position in its answer to WM_GETMINMAXINFO.
        mmi.ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
        mmi.ptMaxPosition = {mi.rcWork.left, mi.rcWork.top};
        mmi.ptMaxTrackSize = {100000, 100000};
        CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            Window* w = FindWindowLocked(hwnd);
            if (w) {
                // Saved before zoomed is set. With the flag set, SetWindowPosImpl no longer
                // touches restoreRect, so the maximized rect does not overwrite the place to
                // return to. Coming from the minimized state, the earlier value is kept.
                if (!w->zoomed && !w->iconic) w->restoreRect = w->rect;
                w->zoomed = true;
                w->iconic = false;
            }
        }
        if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPosImpl(hwnd, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | noActivate, SIZE_MAXIMIZED);
        break;
    }
    default: {
        bool activate = !(cmdShow == SW_SHOWNOACTIVATE || cmdShow == SW_SHOWNA) && !isChild;
        // Of the commands that end up here, SW_SHOW and SW_SHOWNA are missing from this list: they
        // show a maximized or minimized window without restoring it.
        bool restoreNow = (cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE || cmdShow == SW_SHOWDEFAULT ||
                           cmdShow == SW_SHOWNOACTIVATE) && (iconic || zoomed);
        if (restoreNow) {
            {
                std::lock_guard<std::mutex> lock(WindowsLock());
                Window* w = FindWindowLocked(hwnd);
                if (w) {
                    // Cleared before the placement, so that SetWindowPosImpl records the restored
                    // rect as the normal one again.
                    w->iconic = false;
                    w->zoomed = false;
                }
            }
            if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPosImpl(hwnd, HWND_TOP, restore.left, restore.top, restore.right - restore.left,
                             restore.bottom - restore.top,
                             SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE) | (activate ? 0 : SWP_NOZORDER),
                             SIZE_RESTORED);
            // A minimized window kept its rect, so restoring it may change no size and the default
            // handling then sends no WM_SIZE. This message tells the window that it has its area
            // back.
            if (iconic) CallProc(hwnd, WM_SIZE, SIZE_RESTORED,
                                 MAKELPARAM(restore.right - restore.left, restore.bottom - restore.top));
        } else {
            if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE |
                                 (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER),
                             SIZE_RESTORED);
        }
        break;
    }
    }
    return wasVisible ? TRUE : FALSE;
}

HWND GetFocus() {
    std::lock_guard<std::mutex> lock(WindowsLock());
    return Table().focus;
}

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lock(WindowsLock());
    return Table().active;
}

// Only windows of this process are known here, so this is its active window, or null when it has
// none.
HWND GetForegroundWindow() { return GetActiveWindow(); }

namespace detail {
// Set while a mouse click activates a window, so WM_ACTIVATE says WA_CLICKACTIVE.
thread_local bool t_clickActivation = false;
// The flag is per thread, so a click on one thread does not mark an activation made by another. It
// passes the reason to SetActiveWindow without changing that function's signature.
HWND ActivateByClick(HWND hwnd) {
    t_clickActivation = true;
    HWND old = SetActiveWindow(hwnd);
    t_clickActivation = false;
    return old;
}
}  // namespace detail

// Activates the top-level window that holds hwnd, raises it, then tells the old window and after
// it the new one. The table is changed before the first message, so handlers already see the new
// state. The focus is not set here: it follows when WM_ACTIVATE reaches DefWindowProcW.
HWND SetActiveWindow(HWND hwnd) {
    WORD how = detail::t_clickActivation ? WA_CLICKACTIVE : WA_ACTIVE;
    HWND old;
    DWORD oldThread = 0, newThread = 0;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        auto& t = Table();
        if (hwnd) {
            hwnd = RootLocked(hwnd);
            Window* w = FindWindowLocked(hwnd);
            if (!w || w->destroying || w->remote) return nullptr;
            newThread = w->threadId;
        }
        old = t.active;
        // Already active: no messages and no raising. This also ends the recursion when a handler
        // activates the same window again.
        if (old == hwnd) return old;
        if (Window* ow = FindWindowLocked(old)) oldThread = ow->threadId;
        t.active = hwnd;
        if (hwnd) {
            Window* w = FindWindowLocked(hwnd);
            PlaceInZOrderLocked(*w, HWND_TOP);
        }
    }
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
        // Sent when the activation passes between threads, or to or from none: a missing window
        // counts as thread 0.
        if (oldThread != newThread) SendMessageW(old, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newThread));
    }
    if (!hwnd) {
        // Nothing active: nothing has the focus.
        HWND f = GetFocus();
        if (f) {
            {
                std::lock_guard<std::mutex> lock(WindowsLock());
                // Cleared before the message, as in DestroyWindow, so a handler does not find
                // itself still focused.
                Table().focus = nullptr;
            }
            SendMessageW(f, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    if (oldThread != newThread) SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldThread));
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
    NotifyChanged(hwnd);
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    // Compares the outcome, since a handler may have moved the activation on. A window of another
    // process passes IsWindow but cannot be activated here, so it gives FALSE.
    return GetActiveWindow() == GetAncestor(hwnd, GA_ROOT) ? TRUE : FALSE;
}

// Activates the window's root first if needed, then moves the focus. Null takes the focus away.
// Returns the window that had it before.
HWND SetFocus(HWND hwnd) {
    if (hwnd) {
        std::shared_ptr<Window> w = FindWindowShared(hwnd);
        if (!w || w->remote || w->destroying) {
            SetLastError(1400);
            return nullptr;
        }
        HWND root = GetAncestor(hwnd, GA_ROOT);
        // Activation may first put the focus on the root through WM_ACTIVATE; the steps below then
        // move it to hwnd. A SetFocus called from that handler finds the root already active and
        // does not come back here.
        if (GetActiveWindow() != root) SetActiveWindow(root);
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        old = Table().focus;
        if (old == hwnd) return old;
        Table().focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // Checked again, because the old window may have sent the focus elsewhere while handling
    // WM_KILLFOCUS; hwnd must not then be told that it has it.
    if (hwnd && GetFocus() == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// For a subclassing procedure that hands a message to the one it replaced. It calls the given
// procedure and not the window's current one, which would be the caller itself.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

// Default handling for whatever a procedure passes on. Several cases do real work by sending
// further messages, so a procedure that keeps such a message to itself also loses what follows
// from it, such as WM_SIZE after WM_WINDOWPOSCHANGED.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETCURSOR: {
        // A child asks its parent first; otherwise the class cursor is shown.
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        // TRUE from a parent means that it has set the cursor, so the child leaves it alone. The
        // question climbs to the outermost parent first.
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        HCURSOR cursor = nullptr;
        if (LOWORD(static_cast<WPARAM>(lParam)) == HTCLIENT) {
            std::lock_guard<std::mutex> lock(WindowsLock());
            Window* w = FindWindowLocked(hwnd);
            if (w && w->cls) cursor = w->cls->cursor;
        }
        // After the lock is released; the class cursor is used over the client area only.
        if (cursor) SetCursor(cursor);
        return FALSE;
    }
    case WM_MOUSEWHEEL: {
        // The wheel goes to the focus; what a child leaves unhandled its parent gets.
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        // Repeats from parent to parent until one handles the wheel or a window without the child
        // style ends the chain.
        return parent ? SendMessageW(parent, msg, wParam, lParam) : 0;
    }
    case WM_NCACTIVATE: return TRUE;
    case WM_ERASEBKGND: return 1;
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        return w ? static_cast<LRESULT>(w->title.size()) : 0;
    }
    case WM_GETTEXT: {
        std::wstring title;
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w) return 0;
            // Copied under the lock, as another thread may be setting the title; writing to the
            // caller's buffer needs no lock.
            title = w->title;
        }
        return CopyText(title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    case WM_SETTEXT: {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
        // A null text empties the title.
        w->title = text ? text : L"";
        return TRUE;
    }
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp) return 0;
        if (!(wp->flags & SWP_NOMOVE)) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
        // When maximizing, WM_SIZE is sent even if the size stayed the same, because the window
        // still has to learn of its new state.
        if (!(wp->flags & SWP_NOSIZE) || wParam == SIZE_MAXIMIZED)
            CallProc(hwnd, WM_SIZE, wParam, MAKELPARAM(wp->cx, wp->cy));
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        WINDOWPOS* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp || (wp->flags & SWP_NOSIZE)) return 0;
        DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
        // Limits apply to resizable top-level windows only; others can be given any size.
        if (!(style & WS_THICKFRAME) || (style & WS_CHILD)) return 0;
        MINMAXINFO mmi{};
        mmi.ptMaxTrackSize = {100000, 100000};
        CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // The minimum is applied last and wins over a smaller maximum. With a minimum of 200, a
        // requested width of 150 becomes 200.
        wp->cx = std::max<int>(mmi.ptMinTrackSize.x, std::min<int>(wp->cx, mmi.ptMaxTrackSize.x));
        wp->cy = std::max<int>(mmi.ptMinTrackSize.y, std::min<int>(wp->cy, mmi.ptMaxTrackSize.y));
        return 0;
    }
    case WM_ACTIVATE:
        // Only while it is still the active window: an activation sent from another
        // thread (the display's) may be read after this thread activated another.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd) && GetActiveWindow() == hwnd) {
            HWND f = GetFocus();
            // A focus already on a control inside the window is kept; otherwise the window itself
            // takes it.
            if (!f || !IsSelfOrChildOf(f, hwnd)) SetFocus(hwnd);
        }
        return 0;
    case WM_MOUSEACTIVATE: {
        HWND parent = nullptr;
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            Window* w = FindWindowLocked(hwnd);
            if (w) parent = w->parent;
        }
        if (parent) {
            // The outermost parent is asked first, and an answer other than 0 decides for the
            // windows below it. If none objects, the click activates.
            LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION) ||
            (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT))) {
            // The macros keep the sign of the coordinates, which are negative on a monitor to the
            // left of or above the primary one.
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RunMoveLoop(hwnd, pt, static_cast<LRESULT>(wParam));
        }
        return 0;
    case WM_SYSKEYUP:
        // Alt released: the system's menu mode starts with SC_KEYMENU.
        if (wParam == VK_MENU) SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // The character goes along in lParam, which sets this apart from Alt pressed alone, where
        // it is 0.
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off: 0xF063
        // is still SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Paints nothing, but the pair marks the window as painted; without it the area would stay
        // invalid and WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // A stock object, so the control that receives it must not delete it.
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_GETFONT: return 0;
    default: return 0;
    }
}

}  // namespace win
