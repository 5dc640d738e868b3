/*
 * Polls a condition against a steady clock, so a change of the system's time neither shortens nor
 * lengthens the wait.
 */
#include "tests/support/wait_for.h"

#include <chrono>
#include <thread>

namespace kelo_test {

bool WaitFor(const std::function<bool()>& condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // With seconds at 0 this is the only check.
    return condition();
}

}  // namespace kelo_test
