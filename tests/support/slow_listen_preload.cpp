// Loaded into a program under test (LD_PRELOAD): every listen() waits half a
// second before it is made. A socket that can be met between its binding and its
// listening is then met there by any peer that looks meanwhile, every time, not
// once in a thousand starts on a busy machine.
#include <dlfcn.h>
#include <sys/socket.h>
#include <time.h>

extern "C" int listen(int fd, int backlog) {
    using Listen = int (*)(int, int);
    static const Listen real = reinterpret_cast<Listen>(dlsym(RTLD_NEXT, "listen"));
    timespec wait{0, 500 * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0) {
    }
    return real ? real(fd, backlog) : -1;
}
