#include "platform/win32/spawn.h"

#include <signal.h>

#include <cstring>

extern char** environ;

namespace win {

ChildStart::ChildStart() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t every;
    sigfillset(&every);
    sigdelset(&every, SIGKILL);
    sigdelset(&every, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes_, &every);
    // A session of its own: a Ctrl+C in our terminal, or that terminal closing, is
    // ours to handle and ends nothing we started (a browser, a program). It also
    // leads a process group of its own, so it can be ended together with the
    // programs it starts (kill of the negative pid).
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

ChildStart::~ChildStart() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
}

int ChildStart::Start(pid_t* pid, char* const argv[], bool search) {
    // After the caller's actions, so what they placed onto 0-2 stays.
    const int rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    if (rc != 0) return rc;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& v : variables_) {
            const size_t name = v.find('=');
            if (name != std::string::npos && std::strncmp(*e, v.c_str(), name + 1) == 0) replaced = true;
        }
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& v : variables_) env.push_back(const_cast<char*>(v.c_str()));
    env.push_back(nullptr);
    return search ? posix_spawnp(pid, argv[0], &actions_, &attributes_, argv, env.data())
                  : posix_spawn(pid, argv[0], &actions_, &attributes_, argv, env.data());
}

}  // namespace win
