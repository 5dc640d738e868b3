// Layouts (XML with markup and image strings, from skin and plug-in folders the
// user can write): any document builds a window's control tree, lays it out
// and frees it without harm; the markup and image string parsers take any text.
#include "platform/toolkit/toolkit.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = kelo_fuzz::Bytes(data, size);
    {
        dui::CPaintManagerUI pm;
        dui::CDialogBuilder builder;
        if (dui::CControlUI* root = builder.CreateFromText(bytes, nullptr, &pm)) {
            pm.AttachDialog(root);
            pm.UpdateLayout();
        }
    }
    const std::wstring text = kelo_fuzz::Wide(data, size);
    dui::ParseMarkup(text);
    dui::ImageSpec spec;
    dui::ParseImageString(text, &spec);
    return 0;
}
