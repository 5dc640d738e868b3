#include "platform/win32/ipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win32/error.h"
#include "platform/win32/ipc_wire.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/mutex_files.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_model.h"

namespace win {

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
    bool held = false;
    int fd = -1;
    if (!QueryMutexFiles(MutexFilesBase(folder, name), &held, &fd, &failedPath)) return LockFailure(failedPath, errno);
    if (existed) *existed = held;
    return std::make_unique<FileHold>(fd);
}

namespace ipc {

namespace {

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
                    if (FoldCase(w->cls->name) != FoldCase(wcls)) continue;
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

}  // namespace

void EnsureListener() {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    std::string folder = SessionFolder();
    if (folder.empty()) return;
    std::string path = SocketPath(folder, static_cast<int>(getpid()));
    if (g_listenerPath == path) return;
    // Bound under a name no look-up reads and given its own name only once it
    // listens: a peer that meets a socket at a window's name which refuses it takes
    // it for one left by an ended process and removes it, and a program whose name
    // went so could never be reached again.
    const std::string binding = folder + "/.win-" + std::to_string(getpid()) + ".binding";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (binding.size() >= sizeof addr.sun_path || path.size() >= sizeof addr.sun_path) {
        close(fd);
        return;
    }
    std::memcpy(addr.sun_path, binding.c_str(), binding.size() + 1);
    unlink(binding.c_str());
    const bool listening = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 16) == 0;
    if (listening) chmod(binding.c_str(), 0600);
    if (!listening || std::rename(binding.c_str(), path.c_str()) != 0) {
        unlink(binding.c_str());
        close(fd);
        return;
    }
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

}  // namespace ipc
}  // namespace win
