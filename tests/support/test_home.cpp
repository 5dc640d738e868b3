/*
 * Keeps the old drive table, makes the folders, then points the environment and a one-drive table
 * at them. The environment is held by scoped objects, which end after the destructor's body but
 * before the temporary folder is removed, because dir_ is the first member.
 */
#include "tests/support/test_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/win32/known_folders.h"

namespace kelo_test {

TestHome::TestHome() {
    oldDrives_ = win::GetDriveTable();
    MakeDirs(ConfigHome());
    MakeDirs(DataHome());
    MakeDirs(RuntimeDir());
    chmod(RuntimeDir().c_str(), 0700);
    env_.push_back(std::make_unique<ScopedEnv>("HOME", Home()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", ConfigHome()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", DataHome()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", RuntimeDir()));
    // Programs a test starts keep to the headless desktop unless the test names a display.
    env_.push_back(std::make_unique<ScopedEnv>("DISPLAY"));
    drives_ = {{L'C', DriveC(), win::DRIVE_FIXED}};
    win::SetDriveTable(drives_);
    win::ClearSpecialFolderOverrides();
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) oldCwd_ = buf;
}

TestHome::~TestHome() {
    // Leaves the temporary folder, should the test have changed into it, before dir_ deletes it.
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
        // The old folder vanished; stay where we are.
    }
    win::ClearSpecialFolderOverrides();
    win::SetDriveTable(oldDrives_);
}

std::string TestHome::AddDrive(wchar_t letter, unsigned type) {
    // Bit 0x20 makes an ASCII capital lower case: L'D' (0x44) becomes 0x64, giving drive_d.
    std::string folder = dir_.Sub(std::string("drive_") + static_cast<char>(letter | 0x20));
    MakeDirs(folder);
    drives_.push_back({letter, folder, type});
    win::SetDriveTable(drives_);
    return folder;
}

}  // namespace kelo_test
