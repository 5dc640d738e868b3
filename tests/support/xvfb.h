// A virtual X server of its own for one test: Xvfb on a free display number, with
// DISPLAY pointing at it while the object lives. The server is ended with it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"

namespace kelo_test {

class Xvfb {
public:
    // A screen of width x height at 24 bits; Started() says whether it runs.
    Xvfb(int width = 1280, int height = 800);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Started() const { return !display_.empty(); }
    // ":N".
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::unique_ptr<ScopedEnv> env_;
};

// Runs a program (found along PATH) with arguments and waits for it (bounded);
// its exit code, or -1.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace kelo_test
