/*
 * Spawns a program with its stdout on a pipe, hands out that output line by line and reaps the
 * child. Wait sets the pid back to -1, so a later Kill or Wait, including the destructor's, does
 * nothing. The pipe stays open until destruction, so output can still be read after the child
 * ended.
 */
#include "tests/platform/win32/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

PeerProcess::PeerProcess(const std::string& tool, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::string path = std::string(KELO_TEST_BIN_DIR) + "/" + tool;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on descriptor 1 lacks close-on-exec, so it alone of the pipe survives into the
    // child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report end of file.
    close(fds[1]);
    out_ = fds[0];
}

PeerProcess::~PeerProcess() {
    Kill();
    if (out_ >= 0) close(out_);
}

std::string PeerProcess::ReadLine(int timeoutMs) {
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        // The timeout starts anew for each chunk.
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return "";
        char chunk[256];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

void PeerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Wait();
}

int PeerProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
