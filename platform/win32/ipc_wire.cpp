/*
 * Moves fixed-size values and length-prefixed texts over Unix stream sockets, and opens
 * connections to processes of the same user. Texts go through WriteAll and ReadAll, which loop
 * because one send or recv may move only part of the data. After a false result the position in
 * the stream is unknown, so the connection can only be closed.
 */
#include "platform/win32/ipc_wire.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace win {
namespace ipc {

std::string SocketPath(const std::string& folder, int pid) { return folder + "/win-" + std::to_string(pid) + ".sock"; }

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
        // default ends the process.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed early; a timeout set by SetTimeout arrives as -1 and also
        // ends the read.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteText(int fd, const std::string& s) {
    return WriteValue<std::uint32_t>(fd, static_cast<std::uint32_t>(s.size())) && WriteAll(fd, s.data(), s.size());
}

bool ReadText(int fd, std::string* s, std::uint32_t limit) {
    std::uint32_t n;
    // The limit is checked before resizing, so a peer's length cannot force a huge allocation.
    if (!ReadValue(fd, &n) || n > limit) return false;
    s->resize(n);
    return n == 0 || ReadAll(fd, &(*s)[0], n);
}

bool PeerIsThisUser(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

int Connect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        close(fd);
        // A refusal means nobody listens behind the name any more, so the leftover socket is
        // removed. lstat does not follow links, so only a socket of this user goes.
        if (err == ECONNREFUSED) {
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid()) unlink(path.c_str());
        }
        return -1;
    }
    if (!PeerIsThisUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

void SetTimeout(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace ipc
}  // namespace win
