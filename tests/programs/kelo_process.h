// The kelo program as a real process, started with this process's environment.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kelo_test {

class KeloProcess : public ChildProcess {
public:
    explicit KeloProcess(const std::vector<std::string>& arguments);
};

}  // namespace kelo_test
