// Waiting in a test for something another thread or process does.
#pragma once

#include <functional>

namespace kelo_test {

// Checks the condition every 10 ms of real time until it holds or the seconds
// have passed; true when it held (checked once more at the end).
bool WaitFor(const std::function<bool()>& condition, int seconds = 30);

}  // namespace kelo_test
