#include "platform/win32/backend/x11/locale_modifiers.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace win {
namespace x11 {

const char kServerMethodModifiers[] = "";
const char kLocalMethodModifiers[] = "@im=none";

namespace {

struct Modifiers {
    std::mutex m;
    bool set = false;
    std::string program, user;  // what the set in force was made of
    int opens = 0;              // opens under way with it
};

Modifiers& State() {
    static Modifiers* s = new Modifiers;  // opens held up for good outlive the exit
    return *s;
}

thread_local bool tOpening = false;

}  // namespace

XIM OpenInputMethodWith(::Display* dpy, const char* modifiers, bool* heldUp) {
    if (heldUp) *heldUp = false;
    Modifiers& s = State();
    {
        std::lock_guard<std::mutex> lock(s.m);
        const char* env = std::getenv("XMODIFIERS");
        const std::string user = env ? env : "";
        if (!s.set || s.program != modifiers || s.user != user) {
            // An open held up by a server that never answers stays under way for
            // good: this one goes without rather than waiting on it.
            if (s.opens > 0) {
                if (heldUp) *heldUp = true;
                return nullptr;
            }
            XSetLocaleModifiers(modifiers);
            s.set = true;
            s.program = modifiers;
            s.user = user;
        }
        ++s.opens;
        tOpening = true;
    }
    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    EndOpenOfThisThread();
    return im;
}

void EndOpenOfThisThread() {
    if (!tOpening) return;
    Modifiers& s = State();
    std::lock_guard<std::mutex> lock(s.m);
    --s.opens;
    tOpening = false;
}

}  // namespace x11
}  // namespace win
