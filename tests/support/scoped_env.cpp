/*
 * Keeps the variable's old value and restores it on destruction; objects for one name must
 * therefore end in reverse order.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

namespace kelo_test {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* v = std::getenv(name);
    // Tells an empty variable from an unset one.
    had_ = v != nullptr;
    if (v) old_ = v;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (v) old_ = v;
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
}

}  // namespace kelo_test
