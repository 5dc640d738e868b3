#include "platform/win32/backend/x11/input_method.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/backend/x11/locale_modifiers.h"

namespace win {
namespace x11 {

void LookUpKey(XIC ic, XKeyEvent& key, KeySym* sym, std::string* text) {
    *sym = NoSymbol;
    text->clear();
    if (key.type != KeyPress) return;
    char buf[64];
    if (ic) {
        Status status = 0;
        int n = Xutf8LookupString(ic, &key, buf, sizeof buf, sym, &status);
        if (status == XBufferOverflow) {
            std::vector<char> big(static_cast<size_t>(n) + 1);
            n = Xutf8LookupString(ic, &key, big.data(), static_cast<int>(big.size()), sym, &status);
            if (n > 0) text->assign(big.data(), static_cast<size_t>(n));
        } else if (n > 0 && (status == XLookupChars || status == XLookupBoth)) {
            text->assign(buf, static_cast<size_t>(n));
        }
        if (status == XLookupChars) *sym = NoSymbol;
        return;
    }
    // The core lookup answers in the locale's encoding: UTF-8 (SetInputLocale).
    const int n = XLookupString(&key, buf, sizeof buf, sym, nullptr);
    if (n > 0) text->assign(buf, static_cast<size_t>(n));
}

struct InputMethod::Shared {
    struct Request {
        enum Kind { kAdd, kRemove, kFocus, kBlur, kSpot, kKey } kind;
        Window xid = 0;
        short x = 0, y = 0;
        XKeyEvent key{};
        KeySym sym = NoSymbol;  // the key as the display looked it up when it came
        std::string text = {};
        bool takenBack = false;
    };
    mutable std::mutex m;
    std::condition_variable endedCv;
    // The front request is the one in hand: it leaves the queue once done.
    std::deque<Request> requests;
    std::vector<Typed> typed;
    std::vector<std::pair<Window, long>> masks;
    Clock::time_point waitingSince = Clock::now();
    bool opening = true;
    bool failed = false;
    bool stop = false;
    bool abandoned = false;  // the caller has gone or given up: nothing more reaches it
    bool ended = false;
    std::function<void()> wake;
    int pipe[2] = {-1, -1};

    void Push(Request r) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (abandoned) return;
            if (requests.empty() && !opening) waitingSince = Clock::now();
            requests.push_back(r);
        }
        char c = 1;
        if (write(pipe[1], &c, 1) < 0) {
        }
    }
};

namespace {

// The method's connection broke. Xlib, in a call that waits for the server's
// answer (an open, a context, a key sent), would go on waiting round and round
// without end: the thread stops here for good instead, touching nothing more, and
// the open it was in no longer holds the locale's modifiers.
[[noreturn]] void OnMethodConnectionLost(::Display*, void* shared) {
    EndOpenOfThisThread();
    auto* s = static_cast<InputMethod::Shared*>(shared);
    std::unique_lock<std::mutex> lock(s->m);
    s->ended = true;
    s->endedCv.notify_all();
    for (;;) s->endedCv.wait(lock);
}

// The method's server going (as Xlib tells it on the method's thread, inside its
// event calls) and one coming (the display's list of method servers changing).
// Xlib's own instantiate callback is not used: its check of a new server leaves
// behind the method it opened for it.
struct ServerWatch {
    bool gone = false;  // Xlib has closed the method and freed its contexts
    bool come = false;  // the list of method servers changed
    bool waiting = false;
};

void OnMethodDestroyed(XIM, XPointer watch, XPointer) { reinterpret_cast<ServerWatch*>(watch)->gone = true; }

}  // namespace

XIC MakeInputContext(XIM im, Window xid, short spotX, short spotY) {
    XIMStyles* styles = nullptr;
    XIMStyle style = XIMPreeditNothing | XIMStatusNothing;
    if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
        // The candidate window near the caret where the method can place it.
        for (unsigned short i = 0; i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing))
                style = XIMPreeditPosition | XIMStatusNothing;
        XFree(styles);
    }
    XIC ic = nullptr;
    XPoint spot{spotX, spotY};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    if (style & XIMPreeditPosition)
        ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, xid, XNFocusWindow, xid, XNPreeditAttributes, preedit,
                       nullptr);
    if (!ic)
        ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xid, XNFocusWindow,
                       xid, nullptr);
    XFree(preedit);
    return ic;
}

namespace {

void Run(std::shared_ptr<InputMethod::Shared> s, ::Display* dpy) {
    // Lives as long as this thread: Xlib holds its address while a callback is set.
    ServerWatch watch;
    auto watchMethod = [&](XIM m) {
        XIMCallback destroyed{reinterpret_cast<XPointer>(&watch), OnMethodDestroyed};
        XSetIMValues(m, XNDestroyCallback, &destroyed, nullptr);
    };
    const Window root = DefaultRootWindow(dpy);
    const Atom servers = XInternAtom(dpy, "XIM_SERVERS", False);
    // Also the root's changes that Xlib's method asks for (its own filters) go on.
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(dpy, root, &rootAttributes);
    XSelectInput(dpy, root, rootAttributes.your_event_mask | PropertyChangeMask);
    bool heldUp = false;
    XIM im = OpenInputMethodWith(dpy, kServerMethodModifiers, &heldUp);
    if (heldUp) std::fprintf(stderr, "kelo: the input method is not opened: an earlier open is held up by its server\n");
    const bool opened = im != nullptr;
    if (im) watchMethod(im);
    {
        std::lock_guard<std::mutex> lock(s->m);
        s->opening = false;
        s->failed = !im;
        s->waitingSince = InputMethod::Clock::now();
        if (!s->abandoned && s->wake) s->wake();
    }
    std::map<Window, XIC> contexts;
    // The windows there are, with their candidates' place and whether they have the
    // keyboard: a method that comes back gets contexts for them.
    struct Known {
        short x = 0, y = 0;
        bool focused = false;
    };
    std::map<Window, Known> known;
    std::vector<std::pair<Window, long>> newMasks;
    auto addContext = [&](Window xid, const Known& k) {
        XIC ic = MakeInputContext(im, xid, k.x, k.y);
        if (!ic || watch.gone) return;
        contexts[xid] = ic;
        long mask = 0;
        XGetICValues(ic, XNFilterEvents, &mask, nullptr);
        newMasks.emplace_back(xid, mask);
        if (k.focused) XSetICFocus(ic);
    };
    // The server went: Xlib has already closed the method and destroyed its
    // contexts, so they are only forgotten; keys pass as they are until one comes.
    auto serverChanges = [&] {
        if (watch.gone) {
            watch.gone = false;
            im = nullptr;
            contexts.clear();
            std::fprintf(stderr, "kelo: the input method went away; typing goes on without it\n");
            // One that took over before this one ended is there already; else the
            // next change of the list brings one.
            watch.waiting = true;
            watch.come = true;
        }
        if (watch.come && !im) {
            watch.come = false;
            {
                // A method given up on opens nothing more.
                std::lock_guard<std::mutex> lock(s->m);
                if (s->abandoned || s->stop) return;
            }
            im = OpenInputMethodWith(dpy, kServerMethodModifiers);
            if (!im) return;  // still waiting for one that opens
            watchMethod(im);
            watch.waiting = false;
            for (auto& [xid, k] : known) addContext(xid, k);
            if (watch.gone) return;  // gone again while it was being set up
            std::lock_guard<std::mutex> lock(s->m);
            if (s->abandoned) return;
            for (auto& m : newMasks) s->masks.push_back(m);
            newMasks.clear();
            if (s->wake) s->wake();
        }
        watch.come = false;
    };
    auto finish = [&](bool made, InputMethod::Typed t) {
        std::lock_guard<std::mutex> lock(s->m);
        if (s->abandoned) return;
        if (s->requests.front().takenBack) made = false;
        s->requests.pop_front();
        s->waitingSince = InputMethod::Clock::now();
        if (made) s->typed.push_back(std::move(t));
        for (auto& m : newMasks) s->masks.push_back(m);
        if ((made || !newMasks.empty()) && s->wake) s->wake();
        newMasks.clear();
    };
    auto deliver = [&](XKeyEvent key) {
        InputMethod::Typed t;
        t.key = key;
        auto it = contexts.find(key.window);
        LookUpKey(it == contexts.end() ? nullptr : it->second, t.key, &t.sym, &t.text);
        return t;
    };
    while (opened) {
        {
            std::lock_guard<std::mutex> lock(s->m);
            if (s->stop) break;
        }
        if (XPending(dpy) == 0) {
            bool queued;
            {
                std::lock_guard<std::mutex> lock(s->m);
                queued = !s->requests.empty() && !s->abandoned;
            }
            if (!queued) {
                pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {s->pipe[0], POLLIN, 0}};
                poll(fds, 2, -1);
            }
            char buf[64];
            while (read(s->pipe[0], buf, sizeof buf) > 0) {
            }
        }
        // The method's own traffic, and what it hands back: a key it let through,
        // text it composed; and its server's going and coming.
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.window == root && ev.xproperty.atom == servers &&
                watch.waiting)
                watch.come = true;
            if (XFilterEvent(&ev, None)) {
                serverChanges();
                continue;
            }
            serverChanges();
            if (ev.type != KeyPress && ev.type != KeyRelease) continue;
            InputMethod::Typed t = deliver(ev.xkey);
            std::lock_guard<std::mutex> lock(s->m);
            if (s->abandoned) continue;
            s->typed.push_back(std::move(t));
            if (s->wake) s->wake();
        }
        serverChanges();
        // One request, then the events again: what the method hands back for a
        // key must be filtered before the next key (Xlib tells the two apart by
        // their serial, and keys read together share one).
        do {
            InputMethod::Shared::Request r;
            {
                std::lock_guard<std::mutex> lock(s->m);
                if (s->stop || s->abandoned || s->requests.empty()) break;
                r = s->requests.front();
            }
            bool made = false;
            InputMethod::Typed t;
            auto it = contexts.find(r.xid);
            XIC ic = it == contexts.end() ? nullptr : it->second;
            if (r.takenBack) {
                finish(false, std::move(t));
                break;
            }
            switch (r.kind) {
            case InputMethod::Shared::Request::kAdd:
                if (!known.count(r.xid)) {
                    Known& k = known[r.xid];
                    k.x = r.x;
                    k.y = r.y;
                    if (im && !ic) addContext(r.xid, k);
                }
                break;
            case InputMethod::Shared::Request::kRemove:
                if (ic) XDestroyIC(ic);
                contexts.erase(r.xid);
                known.erase(r.xid);
                break;
            case InputMethod::Shared::Request::kFocus:
            case InputMethod::Shared::Request::kBlur: {
                const bool in = r.kind == InputMethod::Shared::Request::kFocus;
                auto k = known.find(r.xid);
                if (k != known.end()) k->second.focused = in;
                if (ic && in) XSetICFocus(ic);
                if (ic && !in) XUnsetICFocus(ic);
                break;
            }
            case InputMethod::Shared::Request::kSpot: {
                auto k = known.find(r.xid);
                if (k != known.end()) {
                    k->second.x = r.x;
                    k->second.y = r.y;
                }
                if (ic) {
                    XPoint spot{r.x, r.y};
                    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
                    XSetICValues(ic, XNPreeditAttributes, preedit, nullptr);
                    XFree(preedit);
                }
                break;
            }
            case InputMethod::Shared::Request::kKey: {
                // The key as this connection's own event, for the method's filter.
                XEvent ev{};
                ev.xkey = r.key;
                ev.xkey.display = dpy;
                if (ic && XFilterEvent(&ev, None)) break;
                // Not the method's: the key as it was looked up when it came (the
                // keymap may have changed since, as a typing tool changes it).
                t.key = r.key;
                t.sym = r.sym;
                t.text = r.text;
                made = true;
                break;
            }
            }
            finish(made, std::move(t));
            serverChanges();
        } while (false);
        XFlush(dpy);
    }
    for (auto& [xid, ic] : contexts) XDestroyIC(ic);
    if (im) XCloseIM(im);
    XCloseDisplay(dpy);
    std::lock_guard<std::mutex> lock(s->m);
    s->ended = true;
    s->endedCv.notify_all();
}

}  // namespace

InputMethod::InputMethod(::Display* connection, std::function<void()> wake) : s_(std::make_shared<Shared>()) {
    s_->wake = std::move(wake);
    if (pipe2(s_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(connection);
        s_->opening = false;
        s_->failed = true;
        s_->ended = true;
        return;
    }
    // The method's connection must not end the process when it breaks.
    XSetIOErrorExitHandler(connection, OnMethodConnectionLost, s_.get());
    std::thread(Run, s_, connection).detach();
}

InputMethod::~InputMethod() {
    std::unique_lock<std::mutex> lock(s_->m);
    // Given up as never to answer: its thread is not waited for.
    const bool wait = !s_->abandoned;
    s_->abandoned = true;
    s_->stop = true;
    s_->wake = nullptr;
    lock.unlock();
    if (s_->pipe[1] >= 0) {
        char c = 1;
        if (write(s_->pipe[1], &c, 1) < 0) {
        }
    }
    lock.lock();
    // A thread held up by its server keeps the shared state (and its pipe) alive.
    if (!wait || !s_->endedCv.wait_for(lock, std::chrono::seconds(1), [&] { return s_->ended; })) return;
    lock.unlock();
    for (int fd : s_->pipe)
        if (fd >= 0) close(fd);
}

void InputMethod::AddWindow(Window xid, short spotX, short spotY, bool focused) {
    Shared::Request r{Shared::Request::kAdd};
    r.xid = xid;
    r.x = spotX;
    r.y = spotY;
    s_->Push(r);
    if (focused) Focus(xid, true);
}

void InputMethod::RemoveWindow(Window xid) {
    Shared::Request r{Shared::Request::kRemove};
    r.xid = xid;
    s_->Push(r);
}

void InputMethod::Focus(Window xid, bool in) {
    Shared::Request r{in ? Shared::Request::kFocus : Shared::Request::kBlur};
    r.xid = xid;
    s_->Push(r);
}

void InputMethod::Spot(Window xid, short x, short y) {
    Shared::Request r{Shared::Request::kSpot};
    r.xid = xid;
    r.x = x;
    r.y = y;
    s_->Push(r);
}

void InputMethod::Key(const XKeyEvent& key, KeySym sym, const std::string& text) {
    Shared::Request r{Shared::Request::kKey};
    r.xid = key.window;
    r.key = key;
    r.sym = sym;
    r.text = text;
    s_->Push(r);
}

std::vector<InputMethod::Typed> InputMethod::TakeTyped() {
    std::lock_guard<std::mutex> lock(s_->m);
    std::vector<Typed> out;
    out.swap(s_->typed);
    return out;
}

std::vector<std::pair<Window, long>> InputMethod::TakeMasks() {
    std::lock_guard<std::mutex> lock(s_->m);
    std::vector<std::pair<Window, long>> out;
    out.swap(s_->masks);
    return out;
}

bool InputMethod::Failed() const {
    std::lock_guard<std::mutex> lock(s_->m);
    return s_->failed;
}

bool InputMethod::Opening() const {
    std::lock_guard<std::mutex> lock(s_->m);
    return s_->opening;
}

bool InputMethod::Busy() const {
    std::lock_guard<std::mutex> lock(s_->m);
    return !s_->abandoned && (s_->opening || !s_->requests.empty());
}

bool InputMethod::Behind(Clock::time_point now, Clock::duration bound) const {
    std::lock_guard<std::mutex> lock(s_->m);
    return !s_->abandoned && (s_->opening || !s_->requests.empty()) && now - s_->waitingSince >= bound;
}

void InputMethod::GiveUp() {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->abandoned = true;
    s_->wake = nullptr;
}

std::vector<InputMethod::Typed> InputMethod::TakeBackKeys() {
    std::lock_guard<std::mutex> lock(s_->m);
    std::vector<Typed> keys;
    for (auto& r : s_->requests)
        if (r.kind == Shared::Request::kKey && !r.takenBack) {
            r.takenBack = true;
            keys.push_back(Typed{r.key, r.sym, r.text});
        }
    return keys;
}

}  // namespace x11
}  // namespace win
