// kelo as the user, the login and the installer start it. A second start is
// handed to the running box from here, so that it pays for none of the box's
// libraries; any other start becomes the box program beside this one (the same
// process, arguments and environment), whose own single-instance rule then
// decides, as it does for two starts at once.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_line_message.h"
#include "core/program_names.h"
#include "platform/win32/ipc_client.h"
#include "platform/win32/mutex_files.h"
#include "platform/win32/text.h"

namespace {

// True when a running box took the command line. The lock is asked first: it
// costs no connection, and without a holder no box runs.
bool HandToRunningBox(int argc, char** argv) {
    if (!win::NamedMutexHeldInSession(kInstanceMutexName)) return false;
    int pid = 0;
    const std::uintptr_t box = win::ipc::FindRemoteWindow(kBoxWindowClass, nullptr, &pid);
    if (box == 0) return false;
    const std::wstring commandLine = CommandLineFromArguments(argc, argv);
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    CommandLineMessage message;
    BuildCommandLineMessage(buffer.data(), message);
    AddressToRunningBox(message);
    return win::ipc::SendRemoteCopyData(pid, box, 0, message.data, nullptr);
}

// The box program beside this one's file.
std::string BoxProgramPath() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    path.erase(path.find_last_of('/') + 1);
    std::string name;
    win::WideToMultiByte(win::CP_UTF8, kBoxProgramName, name);
    return path + name;
}

}  // namespace

int main(int argc, char** argv) {
    if (HandToRunningBox(argc, argv)) return 0;
    const std::string box = BoxProgramPath();
    execv(box.c_str(), argv);
    std::fprintf(stderr, "kelo: %s cannot be started: %s\n", box.c_str(), std::strerror(errno));
    return 1;
}
