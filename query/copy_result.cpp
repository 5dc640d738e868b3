// Copying a result (the calculator's, a translation) to the clipboard.
#include <cstring>

#include "core/app.h"
#include "core/log.h"
#include "platform/win32/clipboard.h"
#include "query/query_handler.h"

bool CQueryHandler::CopyResult(const std::wstring& text) {
    const win::SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    win::HGLOBAL memory = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT | win::GMEM_DDESHARE, bytes);
    if (!memory) {
        LogError(L"Copy result error: no memory for the clipboard");
        return false;
    }
    void* target = win::GlobalLock(memory);
    if (!target) {
        win::GlobalFree(memory);
        LogError(L"Copy result error: the clipboard memory cannot be locked");
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    win::GlobalUnlock(memory);
    if (!win::OpenClipboard(app_ ? app_->GetMainHwnd() : nullptr)) {
        win::GlobalFree(memory);
        LogError(L"Copy result error: the clipboard cannot be opened");
        return false;
    }
    win::EmptyClipboard();
    // Once the clipboard holds the block it owns it; until then it is ours to free.
    const bool stored = win::SetClipboardData(win::CF_UNICODETEXT, memory) != nullptr;
    if (!stored) win::GlobalFree(memory);
    win::CloseClipboard();
    if (!stored) LogError(L"Copy result error: the clipboard did not take the text");
    return stored;
}
