// The process's character type locale, as the X input method needs it: text
// composed in it comes in the locale's encoding, and only a UTF-8 one carries all.
// What the environment tells the display once (the startup id) is taken with it.
#include <X11/Xlib.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <mutex>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/x11/startup_id.h"

namespace win {
namespace backend {

void SetInputLocale() {
    // Called before the first thread: the environment changes safely here.
    x11::TakeStartupIdFromEnvironment();
    static std::once_flag once;
    std::call_once(once, [] {
        // Xlib is told of threads before any other call of it.
        XInitThreads();
        if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!XSupportsLocale()) std::setlocale(LC_CTYPE, "C.UTF-8");
        // The modifiers are set where an input method opens (OpenInputMethodWith).
    });
}

}  // namespace backend
}  // namespace win
