// A home of its own for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR (mode 0700) and the drive table all point into a temporary
// folder, and DISPLAY is unset; everything is restored (and the folder removed) at the end.
//
// Layout under root():  drive_c/  (drive C:, fixed)
//                       drive_c/home/  HOME, with .config and .local/share in it
//                       run/  XDG_RUNTIME_DIR
// Extra drives can be added with AddDrive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelo_test {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::string& root() const { return dir_.path(); }
    std::string DriveC() const { return dir_.Sub("drive_c"); }
    std::string Home() const { return dir_.Sub("drive_c/home"); }
    std::string ConfigHome() const { return Home() + "/.config"; }
    std::string DataHome() const { return Home() + "/.local/share"; }
    std::string RuntimeDir() const { return dir_.Sub("run"); }

    // Adds a drive (its folder is made under root()); returns the Linux folder.
    std::string AddDrive(wchar_t letter, unsigned type);

private:
    TempDir dir_;
    std::vector<win::DriveInfo> oldDrives_;
    std::vector<win::DriveInfo> drives_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::string oldCwd_;
};

}  // namespace kelo_test
