// The kelo program as a real process, started with this process's environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelo_test {

class KeloProcess {
public:
    explicit KeloProcess(const std::vector<std::string>& arguments);
    ~KeloProcess();
    KeloProcess(const KeloProcess&) = delete;
    KeloProcess& operator=(const KeloProcess&) = delete;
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
