// A settings file as it may be found (edited by hand, written from a server's
// text), loaded, changed in one setting and saved: the save succeeds, the change
// is in the file, and every other entry reads back as the store held it, except
// those the file cannot hold, which are left out.
#include <cstdio>
#include <cstdlib>

#include "core/key_value_file.h"
#include "core/text_file.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_dir.h"

namespace {

const std::wstring& FilePath() {
    static auto* dir = new kelo_test::TempDir;  // one folder for the whole run
    static const std::wstring path = win::PathFromUtf8(dir->Sub("user.zq"));
    return path;
}

bool Holdable(const std::wstring& key, const std::wstring& value) {
    std::string narrow;
    return CKeyValueFile::ReadsBack(key, value) && win::WideToCrt(key + L"=" + value, narrow);
}

[[noreturn]] void Fail(const char* what, const CKeyValueFile& held, const CKeyValueFile& back) {
    std::fprintf(stderr, "%s\n", what);
    for (const CKeyValueFile* file : {&held, &back}) {
        std::fprintf(stderr, "-- entries:\n");
        for (const auto& [key, value] : file->Entries())
            std::fprintf(stderr, "[%ls] = [%ls]\n", key.c_str(), value.c_str());
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring& path = FilePath();
    {
        // The input is the file's text, in its code page; the file holds it scrambled.
        CTextFile file(path.c_str(), CTextFile::kWriteMode, true);
        if (!file.IsOpen()) std::abort();
        if (size > 0) file.AppendBytes(kelo_fuzz::Bytes(data, size));
    }
    CKeyValueFile held(path, true);
    // A file that is no text is kept from being saved over, on purpose.
    if (held.Damaged()) return 0;
    held.Set(L"WEB_SHORT_CURRENT", L"WS_S_7");
    CKeyValueFile back;
    if (!held.Save(path)) Fail("the save failed", held, back);
    back.Load(path);
    if (back.Get(L"WEB_SHORT_CURRENT") != L"WS_S_7") Fail("the change is not in the file", held, back);
    for (const auto& [key, value] : back.Entries()) {
        if (!held.Has(key) || held.Get(key) != value) Fail("the file holds what the store did not", held, back);
    }
    for (const auto& [key, value] : held.Entries()) {
        if (Holdable(key, value) && (!back.Has(key) || back.Get(key) != value))
            Fail("an entry the file can hold was lost", held, back);
    }
    return 0;
}
