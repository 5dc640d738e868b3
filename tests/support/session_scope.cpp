// Every test program is a session of its own: before any test runs, the process
// gets a runtime folder of its own (and no display until a test starts one), so
// the lock, the window look-up and the message channel of what it tests never
// meet another test's programs or the user's own. The helper programs a test
// starts stay in the session of that test. Linked into every program that links
// the helpers (tests/support/CMakeLists.txt names the anchor below).
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern "C" {
int kelo_test_session_scope = 0;
}

namespace {

const char kMarker[] = "KELO_TEST_SESSION";

struct SessionScope {
    SessionScope() {
        if (std::getenv(kMarker)) return;  // started by a test: its session
        folder = std::make_unique<kelo_test::TempDir>();
        chmod(folder->path().c_str(), 0700);
        marker = std::make_unique<kelo_test::ScopedEnv>(kMarker, folder->path());
        runtime = std::make_unique<kelo_test::ScopedEnv>("XDG_RUNTIME_DIR", folder->path());
        display = std::make_unique<kelo_test::ScopedEnv>("DISPLAY");
    }
    // Given up in the reverse order: the variables first, the folder last.
    std::unique_ptr<kelo_test::TempDir> folder;
    std::unique_ptr<kelo_test::ScopedEnv> marker, runtime, display;
};

const SessionScope g_scope;

}  // namespace
