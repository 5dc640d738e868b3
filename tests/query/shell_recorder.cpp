/*
 * Installs a callback in the Win32 layer that copies each shell call into a list, and removes it
 * on destruction. The callback is a single global slot that the destructor clears, so recorders
 * must not overlap. A separate helper reads the clipboard.
 */
#include "shell_recorder.h"

#include "core/string_utils.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/shell.h"

ShellRecorder::ShellRecorder() {
    win::SetShellExecuteRecorder([this](const win::ShellExecuteCall& call) {
        ShellCall recorded;
        recorded.verb = call.operation;
        recorded.file = call.file;
        recorded.parameters = call.parameters;
        for (const std::string& arg : call.argv) recorded.argv.push_back(Utf8ToWide(arg));
        recorded.result = call.result;
        // Held for the append alone; Calls copies under the same lock.
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(recorded);
        return true;
    });
}

ShellRecorder::~ShellRecorder() {
    win::SetShellExecuteRecorder(nullptr);
}

std::vector<ShellCall> ShellRecorder::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::wstring ReadClipboardText() {
    if (!win::OpenClipboard(nullptr)) return L"(not opened)";
    std::wstring text = L"(none)";
    if (win::HANDLE data = win::GetClipboardData(win::CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(win::GlobalLock(data))) {
            // Copied before the unlock, after which the pointer must not be used.
            text = chars;
            win::GlobalUnlock(data);
        }
    }
    win::CloseClipboard();
    return text;
}
