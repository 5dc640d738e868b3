// Starting a child process. Whatever this process has set up for itself (the
// session-end signals blocked on every thread, signals it ignores, descriptors
// it holds open) stays here: the child starts with the default signal mask and
// dispositions, with no descriptor beyond 0-2 and in a session of its own (no
// terminal, no process group of ours), as a program started from the desktop
// would.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace win {

class ChildStart {
public:
    ChildStart();
    ~ChildStart();
    ChildStart(const ChildStart&) = delete;
    ChildStart& operator=(const ChildStart&) = delete;

    // For the caller's own file actions (placing descriptors onto 0-2).
    posix_spawn_file_actions_t* Actions() { return &actions_; }
    // Starts argv[0] (searched along PATH when search is set); 0 or an errno value.
    int Start(pid_t* pid, char* const argv[], bool search = false);
    // A variable the child gets on top of this process's environment ("NAME=value",
    // replacing one of the same name).
    void SetVariable(const std::string& assignment) { variables_.push_back(assignment); }

private:
    std::vector<std::string> variables_;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace win
