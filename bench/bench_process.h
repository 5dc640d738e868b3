#pragma once
// A program started by a benchmark (its output dropped) and the figures of its
// memory and wake-ups that /proc gives.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// Starts args[0] (looked up along PATH with search) with this environment; its
// pid, or -1.
inline pid_t SpawnQuiet(const std::vector<std::string>& args, bool search = false) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A field of /proc/<pid>/status in kB (VmRSS, RssAnon), 0 when it cannot be read.
inline long ProcessStatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

// How often the program's threads have woken so far: the context switches they
// gave up the processor for (each a sleep that ended), summed over its threads.
inline long ProcessWakeUps(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(tasks + "/" + e->d_name + "/status");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
        }
        closedir(dir);
    }
    return total;
}
