// Plug-in files (.sou), plain or scrambled: any file in the plug-in folder
// loads or is skipped without harm.
#include "core/settings.h"
#include "core/text_file.h"
#include "tests/core/settings_fake_host.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_dir.h"

namespace {

kelo_test::FakeSettingsHost& Host() {
    static auto* host = new kelo_test::FakeSettingsHost;  // one home for the whole run
    return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelo_test::FakeSettingsHost& host = Host();
    const std::wstring path = host.BuildPath(L"%appdata%\\Tarnel\\plugin\\fuzz.sou");
    // The first byte decides whether the file is scrambled, as the program's own are.
    bool scrambled = size > 0 && (data[0] & 1);
    {
        CTextFile file(path.c_str(), CTextFile::kWriteMode, scrambled);
        if (size > 1) file.AppendBytes(kelo_fuzz::Bytes(data + 1, size - 1));
    }
    CSettings store(host.ProgramDefaults(), &host);
    store.LoadPlugins();
    host.RunUiTasks();
    host.uiTasks.clear();
    return 0;
}
