#include "platform/win32/message_box.h"

#include <mutex>

namespace win {

namespace {
std::mutex g_boxMutex;
std::function<int(const MessageBoxCall&)> g_answerer;
}  // namespace

void SetMessageBoxAnswerer(std::function<int(const MessageBoxCall&)> answerer) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_answerer = std::move(answerer);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxCall call{owner, text ? text : L"", caption ? caption : L"错误", type};
    std::function<int(const MessageBoxCall&)> answerer;
    {
        std::lock_guard<std::mutex> lock(g_boxMutex);
        answerer = g_answerer;
    }
    if (answerer) return answerer(call);
    switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
    }
}

}  // namespace win
