#include "platform/win32/ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_model.h"

namespace win {

namespace {

// The display this process shows on, as a file name: DISPLAY without its screen
// number (every screen of a display is one session), bytes outside a plain set
// escaped; "nodisplay" without one.
std::string DisplayKey() {
    const char* env = std::getenv("DISPLAY");
    std::string display = env ? env : "";
    const size_t colon = display.rfind(':');
    const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
    if (display.empty()) return "nodisplay";
    static const char hex[] = "0123456789abcdef";
    std::string key = "display-";
    for (unsigned char c : display) {
        if (std::isalnum(c) || c == ':' || c == '.' || c == '-') {
            key += static_cast<char>(c);
        } else {
            key += '_';
            key += hex[c >> 4];
            key += hex[c & 15];
        }
    }
    if (key.size() > 64) key.resize(64);
    return key;
}

// A folder of this user's only (made on first use, mode 0700); empty when it
// cannot be made safely, with the errno value in err.
std::string OwnFolder(const std::string& folder, int& err) {
    auto refused = [&err](int why) {
        err = why;
        return std::string();
    };
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refused(errno);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return refused(errno);
    if (!S_ISDIR(st.st_mode)) return refused(ENOTDIR);
    if (st.st_uid != getuid()) return refused(EPERM);
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return refused(errno);
    return folder;
}

}  // namespace

std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    int err = 0;
    return OwnFolder((xdg && *xdg) ? std::string(xdg) + "/kelo" : "/tmp/kelo-" + std::to_string(getuid()), err);
}

std::string SessionFolder() {
    const std::string runtime = RuntimeFolder();
    int err = 0;
    return runtime.empty() ? std::string() : OwnFolder(runtime + "/" + DisplayKey(), err);
}

namespace {

thread_local std::wstring t_lockFailure;

// Records why a lock could not be made (for NamedMutexFailure) and answers null.
std::nullptr_t LockFailure(const std::string& path, int err) {
    t_lockFailure = Utf8ToWideLenient(path + ": " + std::strerror(err));
    SetLastError(ErrorFromErrno(err));
    return nullptr;
}

// The folder of the named mutexes' lock files: the session's, so that a second
// start finds exactly the process whose lock it could not take. Where the runtime
// folder cannot be used (one that another user made first), below the
// application-data folder, still one per display, so that the start goes on.
// Empty when it cannot be made safely, with the path that failed and the errno value.
std::string LockFolder(std::string& failedPath, int& failedErrno) {
    const std::string session = SessionFolder();
    if (!session.empty()) return session;
    auto fail = [&](const std::string& path, int err) {
        failedPath = path;
        failedErrno = err;
        return std::string();
    };
    const std::string appData = SpecialFolderLinuxPath(CSIDL_APPDATA);
    wchar_t made[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, made, CSIDL_APPDATA, TRUE)) return fail(appData, errno ? errno : ENOENT);
    int err = 0;
    const std::string locks = OwnFolder(appData + "/kelo-locks", err);
    if (locks.empty()) return fail(appData + "/kelo-locks", err);
    const std::string folder = OwnFolder(locks + "/" + DisplayKey(), err);
    return folder.empty() ? fail(locks + "/" + DisplayKey(), err) : folder;
}

}  // namespace

std::wstring NamedMutexFailure() { return t_lockFailure; }

namespace {

std::string NameKey(const std::wstring& name) {
    std::string utf8;
    if (!WideToMultiByte(CP_UTF8, name, utf8)) utf8.clear();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : utf8) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    if (out.size() > 200) out.resize(200);  // file names stay short; the tail still differs rarely
    return out;
}

int OpenLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

class FileHold : public NamedMutexHold {
public:
    explicit FileHold(int fd) : fd_(fd) {}
    ~FileHold() override { close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<NamedMutexHold> HoldNamedMutex(const std::wstring& name, bool* existed) {
    if (existed) *existed = false;
    std::string failedPath;
    int failedErrno = 0;
    std::string folder = LockFolder(failedPath, failedErrno);
    if (folder.empty()) return LockFailure(failedPath, failedErrno);
    std::string base = folder + "/mutex-" + NameKey(name);
    // The guard makes "is anyone holding it" and "hold it" one step for every process.
    int guard = OpenLockFile(base + ".guard");
    if (guard < 0) return LockFailure(base + ".guard", errno);
    while (flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    int fd = OpenLockFile(base + ".lock");
    if (fd < 0) {
        const int err = errno;
        close(guard);
        return LockFailure(base + ".lock", err);
    }
    bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (existed) *existed = !alone;
    flock(fd, LOCK_SH);
    flock(guard, LOCK_UN);
    close(guard);
    return std::make_unique<FileHold>(fd);
}

namespace ipc {

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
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
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

template <class T>
bool WriteValue(int fd, T v) {
    return WriteAll(fd, &v, sizeof v);
}
template <class T>
bool ReadValue(int fd, T* v) {
    return ReadAll(fd, v, sizeof *v);
}

bool WriteText(int fd, const std::string& s) {
    return WriteValue<std::uint32_t>(fd, static_cast<std::uint32_t>(s.size())) && WriteAll(fd, s.data(), s.size());
}

bool ReadText(int fd, std::string* s, std::uint32_t limit) {
    std::uint32_t n;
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

std::string SocketPath(const std::string& folder, int pid) { return folder + "/win-" + std::to_string(pid) + ".sock"; }

constexpr std::uint32_t kMaxPayload = 64u * 1024 * 1024;

detail::Window* LocalTopLevelLocked(std::uintptr_t id) {
    detail::Window* w = detail::FindWindowLocked(reinterpret_cast<HWND>(id));
    if (!w || w->remote || w->parent || w->destroying) return nullptr;
    return w;
}

// Answers of WM_COPYDATA still being written: the process waits for them at its
// exit, so a peer whose message made this process quit still gets its answer.
// Never destroyed: an answer still being written after the exit's bounded wait
// must not find them gone.
std::mutex& g_pendingMutex = *new std::mutex;
std::condition_variable& g_pendingCv = *new std::condition_variable;
int g_pendingReplies = 0;

void Serve(int fd) {
    char op = 0;
    if (!PeerIsThisUser(fd) || !ReadValue(fd, &op)) {
        close(fd);
        return;
    }
    if (op == 'F') {
        std::uint8_t hasTitle = 0;
        std::string cls, title;
        std::uint64_t found = 0;
        if (ReadValue(fd, &hasTitle) && ReadText(fd, &cls, 4096) && ReadText(fd, &title, 4096)) {
            std::wstring wcls, wtitle;
            MultiByteToWide(CP_UTF8, cls, wcls);
            MultiByteToWide(CP_UTF8, title, wtitle);
            HWND h = nullptr;
            // Only windows of this process count (never proxies of other processes).
            {
                std::lock_guard<std::mutex> lock(detail::WindowsLock());
                for (HWND t : detail::TopLevelOrderLocked()) {
                    detail::Window* w = LocalTopLevelLocked(reinterpret_cast<std::uintptr_t>(t));
                    if (!w || !w->cls) continue;
                    std::wstring a = w->cls->name, b = wcls;
                    for (auto& c : a) c = static_cast<wchar_t>(std::towlower(c));
                    for (auto& c : b) c = static_cast<wchar_t>(std::towlower(c));
                    if (a != b) continue;
                    if (hasTitle && w->title != wtitle) continue;
                    h = t;
                    break;
                }
            }
            found = reinterpret_cast<std::uintptr_t>(h);
        }
        WriteValue(fd, found);
    } else if (op == 'E') {
        std::uint64_t id = 0;
        std::uint8_t exists = 0;
        if (ReadValue(fd, &id)) {
            std::lock_guard<std::mutex> lock(detail::WindowsLock());
            exists = LocalTopLevelLocked(static_cast<std::uintptr_t>(id)) ? 1 : 0;
        }
        WriteValue(fd, exists);
    } else if (op == 'C') {
        std::uint64_t id = 0, sender = 0, dwData = 0;
        std::string bytes;
        if (ReadValue(fd, &id) && ReadValue(fd, &sender) && ReadValue(fd, &dwData) && ReadText(fd, &bytes, kMaxPayload)) {
            bool ok;
            {
                std::lock_guard<std::mutex> lock(detail::WindowsLock());
                ok = LocalTopLevelLocked(static_cast<std::uintptr_t>(id)) != nullptr;
            }
            std::int64_t result = 0;
            {
                std::lock_guard<std::mutex> lock(g_pendingMutex);
                ++g_pendingReplies;
            }
            if (ok) {
                COPYDATASTRUCT cds{};
                cds.dwData = static_cast<std::uintptr_t>(dwData);
                cds.cbData = static_cast<DWORD>(bytes.size());
                cds.lpData = bytes.empty() ? nullptr : &bytes[0];
                // The sender's window belongs to another process: it means nothing here.
                result = SendMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)), WM_COPYDATA, 0,
                                      reinterpret_cast<LPARAM>(&cds));
            }
            WriteValue<std::uint8_t>(fd, ok ? 1 : 0);
            WriteValue(fd, result);
            {
                // Signalled under the lock: once the exit's wait sees no reply left,
                // it may destroy what this thread would otherwise still touch.
                std::lock_guard<std::mutex> lock(g_pendingMutex);
                --g_pendingReplies;
                g_pendingCv.notify_all();
            }
        }
    }
    close(fd);
}

std::mutex g_listenerMutex;
std::string g_listenerPath;

void RemoveSocketAtExit() {
    {
        std::unique_lock<std::mutex> lock(g_pendingMutex);
        g_pendingCv.wait_for(lock, std::chrono::seconds(2), [] { return g_pendingReplies == 0; });
    }
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    if (!g_listenerPath.empty()) unlink(g_listenerPath.c_str());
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
        int err = errno;
        close(fd);
        if (err == ECONNREFUSED) {
            // A socket left by a process that is gone.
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

}  // namespace

void EnsureListener() {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    std::string folder = SessionFolder();
    if (folder.empty()) return;
    std::string path = SocketPath(folder, static_cast<int>(getpid()));
    if (g_listenerPath == path) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return;
    }
    chmod(path.c_str(), 0600);
    bool first = g_listenerPath.empty();
    g_listenerPath = path;
    if (first) std::atexit(RemoveSocketAtExit);
    std::thread([fd] {
        for (;;) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                break;
            }
            std::thread(Serve, c).detach();
        }
        close(fd);
    }).detach();
}

std::uintptr_t FindRemoteWindow(const std::wstring& className, const std::wstring* title, int* pid) {
    std::string folder = SessionFolder();
    if (folder.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<int> pids;
    while (dirent* e = readdir(dir)) {
        int p = 0;
        char tail[8] = {};
        if (std::sscanf(e->d_name, "win-%d.%5s", &p, tail) == 2 && std::strcmp(tail, "sock") == 0 &&
            p != static_cast<int>(getpid()))
            pids.push_back(p);
    }
    closedir(dir);
    std::string cls, ttl;
    WideToMultiByte(CP_UTF8, className, cls);
    if (title) WideToMultiByte(CP_UTF8, *title, ttl);
    for (int p : pids) {
        int fd = Connect(SocketPath(folder, p));
        if (fd < 0) continue;
        SetTimeout(fd, 5);
        std::uint64_t found = 0;
        bool ok = WriteValue(fd, 'F') && WriteValue<std::uint8_t>(fd, title ? 1 : 0) && WriteText(fd, cls) &&
                  WriteText(fd, ttl) && ReadValue(fd, &found);
        close(fd);
        if (ok && found) {
            if (pid) *pid = p;
            return static_cast<std::uintptr_t>(found);
        }
    }
    return 0;
}

bool RemoteWindowExists(int pid, std::uintptr_t remoteHwnd) {
    std::string folder = SessionFolder();
    if (folder.empty()) return false;
    int fd = Connect(SocketPath(folder, pid));
    if (fd < 0) return false;
    SetTimeout(fd, 5);
    std::uint8_t exists = 0;
    bool ok = WriteValue(fd, 'E') && WriteValue<std::uint64_t>(fd, remoteHwnd) && ReadValue(fd, &exists);
    close(fd);
    return ok && exists;
}

bool SendRemoteCopyData(int pid, std::uintptr_t remoteHwnd, std::uintptr_t senderHwnd, const COPYDATASTRUCT& data,
                        LRESULT* result) {
    std::string folder = SessionFolder();
    if (folder.empty()) return false;
    if (data.cbData > kMaxPayload || (data.cbData && !data.lpData)) return false;
    int fd = Connect(SocketPath(folder, pid));
    if (fd < 0) return false;
    std::string bytes(static_cast<const char*>(data.lpData ? data.lpData : ""), data.lpData ? data.cbData : 0);
    std::uint8_t delivered = 0;
    std::int64_t r = 0;
    // Synchronous, as on Windows: the answer comes once the receiver handled it.
    bool ok = WriteValue(fd, 'C') && WriteValue<std::uint64_t>(fd, remoteHwnd) &&
              WriteValue<std::uint64_t>(fd, senderHwnd) && WriteValue<std::uint64_t>(fd, data.dwData) &&
              WriteText(fd, bytes) && ReadValue(fd, &delivered) && ReadValue(fd, &r);
    close(fd);
    if (!ok || !delivered) return false;
    if (result) *result = static_cast<LRESULT>(r);
    return true;
}

}  // namespace ipc
}  // namespace win
