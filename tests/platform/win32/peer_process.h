// A second process started from testbin with its stdout piped to the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PeerProcess {
public:
    // Starts testbin/<tool> with the arguments; the environment is the test's.
    PeerProcess(const std::string& tool, const std::vector<std::string>& args);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // One line of the peer's output (without the newline); empty at its end or
    // when nothing came within timeoutMs of real time.
    std::string ReadLine(int timeoutMs = 10000);
    // SIGKILL and reap.
    void Kill();
    // Waits for the end; the exit status, or -1.
    int Wait();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};
