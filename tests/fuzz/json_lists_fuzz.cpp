// The JSON reader and the settings list loaders: any text stored under a list
// key loads without harm, and what is written back reads the same again.
#include <cstdlib>

#include <json/value.h>

#include "core/json_text.h"
#include "core/key_value_file.h"
#include "core/settings.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = kelo_fuzz::Bytes(data, size);
    Json::Value root;
    if (ParseJson(bytes, root, nullptr, 64)) {
        const std::string styled = WriteStyledJson(root);
        Json::Value again;
        if (!ParseJson(styled, again, nullptr, 64) || WriteStyledJson(again) != styled) std::abort();
    }

    // The same text as a stored list of every kind.
    CKeyValueFile from;
    const std::wstring text = kelo_fuzz::Wide(data, size);
    for (const wchar_t* key : {L"WEB_SHORT_DEFAULT", L"APP_DEFAULT", L"DEFAULT_DOWNLOAD_URL", L"INDEX_DIRS"})
        from.Set(key, text);
    CSettings store;
    int counter = 0;
    ChannelMap channels;
    store.LoadChannelArray(counter, L"WEB_SHORT_DEFAULT", from, ITEM_KIND_WEB_DEFAULT, channels);
    AppMap apps;
    store.LoadAppArray(counter, L"APP_DEFAULT", from, ITEM_KIND_APP_DEFAULT, apps);
    DownloadMap downloads;
    store.LoadDownloadArray(counter, from, downloads);
    IndexDirMap folders;
    store.LoadIndexDirArray(counter, from, folders);

    // Saved and loaded again, the list is the same.
    CKeyValueFile to;
    CSettings::SaveChannelArray(channels, counter, L"WEB_SHORT_DEFAULT", to);
    ChannelMap back;
    int backCounter = 0;
    store.LoadChannelArray(backCounter, L"WEB_SHORT_DEFAULT", to, ITEM_KIND_WEB_DEFAULT, back);
    if (back.size() != channels.size()) std::abort();
    return 0;
}
