// An input method really running for one test: fcitx5 with its pinyin engine
// active from the start, on a message bus of its own, serving the display the test
// names. While the object lives, programs started and displays opened find it
// (DBUS_SESSION_BUS_ADDRESS, XMODIFIERS).
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_home.h"

namespace kelo_test {

class InputMethodServer {
public:
    // Both programs installed (tools/install-deps)?
    static bool Installed();
    // Starts them and waits until the method takes connections on dpy's server.
    InputMethodServer(const TestHome& home, ::Display* dpy);
    ~InputMethodServer();
    InputMethodServer(const InputMethodServer&) = delete;
    InputMethodServer& operator=(const InputMethodServer&) = delete;

    bool Ready() const { return ready_; }
    // A new method takes over (`fcitx5 -r`) and the running one ends; true once the
    // old one has ended and the new one takes connections.
    bool Replace();
    // The method ends (killed: its server goes away under its clients).
    void Stop();

private:
    // Starts a method and waits until it takes connections.
    bool StartMethod(bool replace);

    ::Display* dpy_ = nullptr;
    std::unique_ptr<ChildProcess> bus_, method_;
    std::unique_ptr<ScopedEnv> busEnv_, modifiers_;
    bool ready_ = false;
};

}  // namespace kelo_test
