#include "tests/support/input_method_server.h"

#include <unistd.h>

#include <memory>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"

namespace kelo_test {

namespace {
const char kFcitx[] = "/usr/bin/fcitx5";
const char kBus[] = "/usr/bin/dbus-daemon";
}  // namespace

bool InputMethodServer::Installed() { return access(kFcitx, X_OK) == 0 && access(kBus, X_OK) == 0; }

InputMethodServer::InputMethodServer(const TestHome& home, ::Display* dpy) {
    // Pinyin as the method of the only group, active from the start.
    const std::string config = home.ConfigHome() + "/fcitx5";
    MakeDirs(config);
    if (!WriteFileBytes(config + "/profile",
                        "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                        "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                        "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n") ||
        !WriteFileBytes(config + "/config", "[Behavior]\nActiveByDefault=True\n"))
        return;
    const std::string address = "unix:path=" + home.RuntimeDir() + "/bus";
    bus_ = std::make_unique<ChildProcess>(kBus, std::vector<std::string>{"--session", "--nofork", "--nopidfile",
                                                                         "--address=" + address});
    if (!bus_->Started()) return;
    busEnv_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address);
    if (!WaitFor([&] { return FileExists(home.RuntimeDir() + "/bus"); })) return;
    dpy_ = dpy;
    ready_ = StartMethod(false);
    if (ready_) modifiers_ = std::make_unique<ScopedEnv>("XMODIFIERS", "@im=fcitx");
}

bool InputMethodServer::StartMethod(bool replace) {
    std::vector<std::string> args{"--disable=wayland,notificationitem"};
    if (replace) args.push_back("--replace");
    std::unique_ptr<ChildProcess> replaced = std::move(method_);
    method_ = std::make_unique<ChildProcess>(kFcitx, args);
    if (!method_->Started()) return false;
    // The one replaced ends first (its exit code does not matter).
    if (replaced) replaced->Wait(20);
    // Ready once it names itself as the display's XIM server (with its engine loaded).
    const Window root = DefaultRootWindow(dpy_);
    const Atom servers = XInternAtom(dpy_, "XIM_SERVERS", False), server = XInternAtom(dpy_, "@server=fcitx", False);
    if (!WaitFor([&] {
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char* data = nullptr;
            bool named = false;
            if (XGetWindowProperty(dpy_, root, servers, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data) {
                for (unsigned long i = 0; i < count; ++i) named = named || reinterpret_cast<Atom*>(data)[i] == server;
                XFree(data);
            }
            return named;
        }))
        return false;
    // ... and once it takes connections: a client that opened its input method
    // before that would have none of fcitx's. Each try is a process of its own,
    // bounded: fcitx5 now and then never answers an open (under load), and Xlib
    // would wait for it for good.
    const std::string probe = std::string(KELO_TEST_BIN_DIR) + "/xim_probe";
    const std::string name = DisplayString(dpy_);
    const bool ready = WaitFor([&] {
        ChildProcess open(probe, {name, "@im=fcitx"});
        return open.Wait(3) == 0;
    });
    return ready;
}

bool InputMethodServer::Replace() { return method_ && StartMethod(true); }

void InputMethodServer::Stop() {
    if (method_) method_->Kill();
}

// The method first, then its bus; the environment as it was.
InputMethodServer::~InputMethodServer() {
    method_.reset();
    bus_.reset();
}

}  // namespace kelo_test
