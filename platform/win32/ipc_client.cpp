/*
 * Asks other processes of the session about their windows, with a new connection for each
 * question. A request is a one-letter operation followed by its fields, in exactly the order in
 * which Serve in ipc.cpp reads them, so both ends must change together. FindRemoteWindow yields
 * the process id and window id that the other two functions take. A missing session folder, a
 * failed connection and a cut-off answer all come back as 0 or false.
 */
#include "platform/win32/ipc_client.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/ipc_wire.h"
#include "platform/win32/session_folder.h"
#include "platform/win32/text.h"

namespace win {
namespace ipc {

std::uintptr_t FindRemoteWindow(const std::wstring& className, const std::wstring* title, int* pid) {
    std::string folder = SessionFolder();
    if (folder.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<int> pids;
    while (dirent* e = readdir(dir)) {
        int p = 0;
        char tail[8] = {};
        // win-412.sock gives p 412 and tail "sock", while a listener's .win-412.binding fails at
        // its leading dot. Reading five characters lets a longer suffix such as "sockx" differ
        // from "sock".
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
        // The flag tells a null title, which matches any window of the class, from an empty one,
        // which matches only untitled windows. The text is sent either way because Serve reads it
        // regardless.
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
    // No SetTimeout here, unlike the look-ups: the receiving window may take longer than five
    // seconds to handle the message.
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
