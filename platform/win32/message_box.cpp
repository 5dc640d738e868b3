#include "platform/win32/message_box.h"

#include <atomic>

namespace win {

namespace {
// Set while static objects are made: constant-initialised, so it is there before.
std::atomic<MessageBoxPresenter> g_presenter{nullptr};
}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter.store(presenter); }

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (MessageBoxPresenter presenter = g_presenter.load())
        return presenter(owner, text ? text : L"", caption ? caption : L"错误", type);
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
    }
}

}  // namespace win
