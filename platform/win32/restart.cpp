/*
 * Runs the program's own file again through execv, with an environment variable as the mark that
 * survives into the new start.
 */
#include "platform/win32/restart.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace win {

void RestartProgram(const char* name) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    // readlink writes no terminating NUL, so the length has to come from n.
    const std::string program(self, static_cast<size_t>(n));
    if (setenv(name, "1", 1) != 0) return;
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), argv);
    unsetenv(name);
}

bool TakeRestartMark(const char* name) {
    const bool marked = std::getenv(name) != nullptr;
    unsetenv(name);
    return marked;
}

}  // namespace win
