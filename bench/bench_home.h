#pragma once
// A home of its own for a benchmark's application object and files, so it
// touches no real settings, database or folders; removed afterwards.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app_links.h"
#include "query/query_parts.h"

class BenchHome {
public:
    BenchHome() {
        char pattern[] = "/tmp/kelo-query-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        root_ = made ? made : "/tmp";
        for (const char* sub : {"/.config", "/.local", "/.local/share", "/run"}) mkdir((root_ + sub).c_str(), 0700);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    }
    ~BenchHome() {
        std::string command = "rm -rf '" + root_ + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root_.c_str());
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Registers the query layer's classes and links once per benchmark process, as
// the program does at start.
inline void LinkQueryLayerOnce() {
    static const bool linked = [] {
        RegisterQueryClasses();
        InstallQueryLinks(GetAppLinks());
        return true;
    }();
    (void)linked;
}
