/*
 * Gives a test a real HTTP peer in a child process, with a temporary folder as the channel between
 * the two. The test writes the answer script and the served files into that folder, and reads back
 * one numbered pair of .meta and .body files for each recorded request. The port arrives once, as
 * a line on the child's stdout, and the child's stdin pipe stays open as long as the object lives.
 * Construction can stop early at several points, so a test checks Running() before it uses the
 * peer.
 */
#include "tests/peers/maker_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace peers {

namespace {

// An empty TMPDIR counts as unset. mkdtemp overwrites the X characters in place, hence the
// writable copy; an empty result means that no folder was made.
std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kelo-peer-XXXXXX";
    std::string buf = tmpl;
    if (!mkdtemp(buf.data())) return std::string();
    return buf;
}

void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    pid_t pid = 0;
    const char* argv[] = {"rm", "-rf", "--", path.c_str(), nullptr};
    if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The bytes go to a neighbouring .tmp file first, and the rename then swaps it in, so a reader of
// path sees the old content or the new one, never a half-written file. The inner scope matters: it
// closes the stream, and so flushes it, before the rename.
bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string RequestBase(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/req-%04d", n);
    return folder + name;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ClearProxyEnvironment() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        unsetenv(name);
}

MakerPeer::MakerPeer() {
    ClearProxyEnvironment();
    folder_ = MakeTempFolder();
    if (folder_.empty()) return;
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of child processes. A stray copy of the write
    // end would keep the peer's stdin open after the destructor closes it.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string script = std::string(KELO_SOURCE_DIR) + "/tests/peers/maker_peer.py";
    const char* argv[] = {"python3", script.c_str(), "--dir", folder_.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while the parent held out[1], the read loop below
    // would never see end of file if the child died without printing a line.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return;
    }
    pid_ = pid;
    stdinFd_ = in[1];
    // Blocks until the child prints a line or its stdout closes. "PORT 41234" gives 41234 from
    // offset 5; any other line leaves port_ at 0, and Running() is then false.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.compare(0, 5, "PORT ") == 0) port_ = std::atoi(line.c_str() + 5);
}

MakerPeer::~MakerPeer() {
    // Closing the pipe gives the child end of file on its stdin. It then has about 3 s (300 polls
    // of 10 ms) to exit before it is killed, and it is reaped before its folder is removed.
    if (stdinFd_ >= 0) close(stdinFd_);
    if (pid_ > 0) {
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    RemoveTree(folder_);
}

std::string MakerPeer::Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::wstring MakerPeer::WideOrigin() const {
    std::string o = Origin();
    return std::wstring(o.begin(), o.end());
}

void MakerPeer::Script(const std::string& json) { WriteFileAtomic(folder_ + "/script.json", json); }

void MakerPeer::PutFile(const std::string& name, const std::string& bytes) {
    mkdir((folder_ + "/files").c_str(), 0700);
    WriteFileAtomic(folder_ + "/files/" + name, bytes);
}

// Counts upwards from req-0001.meta and stops at the first number without a file, so the records
// must be numbered without gaps.
int MakerPeer::RequestCount() const {
    int n = 0;
    while (Exists(RequestBase(folder_, n + 1) + ".meta")) ++n;
    return n;
}

bool MakerPeer::WaitForRequests(int n, int ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (RequestCount() < n) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

RecordedRequest MakerPeer::Request(int n) const {
    RecordedRequest r;
    std::string base = RequestBase(folder_, n);
    std::istringstream meta(ReadWholeFile(base + ".meta"));
    std::string line;
    if (std::getline(meta, line)) {
        size_t sp = line.find(' ');
        r.method = line.substr(0, sp);
        if (sp != std::string::npos) r.target = line.substr(sp + 1);
    }
    while (std::getline(meta, line)) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // A header that is repeated keeps its last value only.
        r.headers[name] = line.substr(colon + 2);
    }
    r.body = ReadWholeFile(base + ".body");
    return r;
}

int ClosedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reports. If a step fails,
    // the result is port 1.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);  // bound but never listening: a connect is refused
    return port;
}

}  // namespace peers
