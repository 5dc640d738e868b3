// Pushed settings changes (the option text of an update answer) applied to the
// shipped defaults: whatever the option text, the defaults file stays a
// settings file that loads.
#include <cstdlib>
#include <memory>

#include "core/key_value_file.h"
#include "core/settings.h"
#include "tests/core/settings_fake_host.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_dir.h"

namespace {

struct World {
    kelo_test::FakeSettingsHost host;
    std::string shipped = kelo_test::ReadFileBytes(KELO_BINARY_DIR "/bin/default.zq");
    std::string defaults = kelo_test::FakeSettingsHost::Linux(host.ProgramDefaults());
};

World& TheWorld() {
    static World* world = new World;  // one home for the whole run
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    if (w.shipped.empty()) std::abort();  // the build makes it before the harness
    kelo_test::WriteFileBytes(w.defaults, w.shipped);
    {
        CSettings store(w.host.ProgramDefaults(), &w.host);
        store.ApplyUpdateParam(9, kelo_fuzz::Wide(data, size));
        w.host.RunUiTasks();
    }
    w.host.uiTasks.clear();
    CKeyValueFile after;
    if (!after.Load(w.host.ProgramDefaults()) || after.Entries().empty()) std::abort();
    return 0;
}
