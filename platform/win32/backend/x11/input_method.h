// Internal: the X input method on a connection and a thread of its own. A method
// server can stop answering in the middle of an exchange (an open, a new context,
// a key it was sent), and Xlib then waits for it for good: only this thread
// waits, and the display goes on, typing without the method.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace win {
namespace x11 {

// A key pressed, looked up: through the window's input context when it has one,
// else as the core lookup makes it. Text in UTF-8; for a release, none.
void LookUpKey(XIC ic, XKeyEvent& key, KeySym* sym, std::string* text);
// A context for the window, its candidates placed at the spot where the method
// can place them; null when the method makes none.
XIC MakeInputContext(XIM im, Window xid, short spotX, short spotY);

class InputMethod {
public:
    using Clock = std::chrono::steady_clock;
    struct Typed {
        XKeyEvent key{};
        KeySym sym = NoSymbol;
        std::string text;
    };

    // Opens the method a server serves, as XMODIFIERS names it, on a connection
    // of its own, which it takes. `wake` is called, from the method's
    // thread, when there is something to take.
    InputMethod(::Display* connection, std::function<void()> wake);
    // Ends the method's thread; one held up in an exchange is left to end with the
    // process, and nothing it does after reaches the caller.
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    // Requests, done in order on the method's thread.
    void AddWindow(Window xid, short spotX, short spotY, bool focused);
    void RemoveWindow(Window xid);
    void Focus(Window xid, bool in);
    void Spot(Window xid, short x, short y);
    // A key with its lookup as it came: what it is when the method lets it pass.
    void Key(const XKeyEvent& key, KeySym sym, const std::string& text);

    // What the method made of the keys it was sent, in their order (text it
    // composed comes as a press of keycode 0), and for each new context the events
    // its filter needs the window to select.
    std::vector<Typed> TakeTyped();
    std::vector<std::pair<Window, long>> TakeMasks();
    // The method could not be opened.
    bool Failed() const;
    bool Opening() const;
    // Something is in hand (a caller with a bound looks again soon).
    bool Busy() const;
    // Busy (opening, or a request waiting) for `bound` or longer: keys sent now
    // would wait on a method that is slow or has stopped answering.
    bool Behind(Clock::time_point now, Clock::duration bound) const;
    // The keys sent and not yet answered, in order, as they were looked up when
    // they came: the method skips them, and what it makes of one in hand is dropped.
    std::vector<Typed> TakeBackKeys();
    // Never to answer again: nothing more is taken from it, and its end does not
    // wait for its thread.
    void GiveUp();

    struct Shared;

private:
    std::shared_ptr<Shared> s_;
};

}  // namespace x11
}  // namespace win
