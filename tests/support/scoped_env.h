// Sets (or unsets) one environment variable for the lifetime of the object.
#pragma once

#include <string>

namespace kelo_test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    // Unsets the variable.
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_;
};

}  // namespace kelo_test
