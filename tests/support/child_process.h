// A program run as a real second process for one test: killed at the end unless
// it ended by itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelo_test {

class ChildProcess {
public:
    // Starts program with the arguments and the test's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or -1 when the process did not end within the bound (or was killed).
    int Wait(int seconds = 20);
    void Kill();
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
};

}  // namespace kelo_test
