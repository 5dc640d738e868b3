// Started as a child by the tests: writes to the file named by its argument what
// it was started with: its blocked and ignored signals (the masks of
// /proc/self/status), the descriptors it holds open, and its process id with its
// session and process group.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string state;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) state += line + "\n";
    status.close();
    std::vector<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d)) fds.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    state += "fds:";
    for (int fd : fds) state += " " + std::to_string(fd);
    state += "\n";
    state += "pid: " + std::to_string(getpid()) + " sid: " + std::to_string(getsid(0)) +
             " pgid: " + std::to_string(getpgrp()) + "\n";
    const std::string tmp = std::string(argv[1]) + ".part";
    std::ofstream(tmp) << state;
    return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
