// The .zq reader and writer: whatever lines a settings file holds, what the
// reader makes of them survives a save and a load unchanged.
#include <cstdio>
#include <cstdlib>

#include "core/key_value_file.h"
#include "core/text_file.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    // Settings files are code page 936; anything else is read as UTF-8.
    if (!win::MultiByteToWide(win::CP_GBK, kelo_fuzz::Bytes(data, size), text)) text = kelo_fuzz::Wide(data, size);
    // Text up to the first NUL, as the reader takes a file.
    text = text.substr(0, text.find(L'\0'));
    CKeyValueFile first;
    first.ParseLines(SplitLines(text));
    CKeyValueFile second;
    second.ParseLines(SplitLines(first.BuildText()));
    if (first.Entries() != second.Entries()) {
        for (const CKeyValueFile* file : {&first, &second}) {
            std::fprintf(stderr, "-- entries:\n");
            for (const auto& [key, value] : file->Entries())
                std::fprintf(stderr, "[%ls] = [%ls]\n", key.c_str(), value.c_str());
        }
        std::abort();
    }
    return 0;
}
