#include "net/downloads.h"

#include <algorithm>

#include "core/app.h"
#include "core/log.h"
#include "core/window_messages.h"
#include "net/server_address.h"
#include "platform/win32/files.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"

namespace {

constexpr win::DWORD kWaitSliceMs = 200;

bool IsPlainNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-' || c == L'_';
}

}  // namespace

std::wstring GetUrlFileName(const std::wstring& url) {
    std::wstring address = url.substr(0, url.find_first_of(L"?#"));
    size_t slash = address.rfind(L'/');
    if (slash == std::wstring::npos) return std::wstring();
    std::wstring name;
    for (wchar_t c : address.substr(slash + 1)) name += IsPlainNameChar(c) ? c : L'_';
    size_t start = name.find_first_not_of(L'.');
    if (start == std::wstring::npos) return std::wstring();
    return name.substr(start);
}

bool DownloadStatus::OnData(const char* data, size_t size) {
    return file != nullptr && std::fwrite(data, 1, size, file) == size;
}

void DownloadStatus::OnProgress(uint64_t progress, uint64_t maximum, uint32_t status) {
    if (status != winhttp::BINDSTATUS_DOWNLOADINGDATA || !holder_ || !holder_->app) return;
    CApp::SendToWindows(MSG_TARGET_MAIN, holder_->app, UM_DOWNLOAD_PROGRESS, static_cast<win::WPARAM>(progress),
                        static_cast<win::LPARAM>(maximum));
}

DownloadRecord* StartDownload(DownloadHolder& holder, const std::wstring& url, const std::wstring& folder,
                              const std::wstring& fileName) {
    auto* record = new DownloadRecord(&holder);
    record->app = holder.app;
    record->url = url;
    record->folder = folder;
    std::wstring name = fileName.empty() ? GetUrlFileName(url) : fileName;
    record->target = name.empty() ? std::wstring() : folder + name;
    holder.record = record;
    // A waiter asked to stop (the program's exit) starts nothing more: with many
    // pushed images it would otherwise go on fetching them one after another after
    // the exit stopped waiting for it, and run on while what it uses is freed.
    if (win::ThreadStopRequested()) {
        LogInfo((L"Download given up, the program is ending: " + url).c_str());
        return record;
    }
    record->thread = win::CreateThread(nullptr, 0, &DownloadThreadProc, record, 0, &record->threadId);
    return record;
}

bool FinishDownload(DownloadRecord* record, win::DWORD waitMs) {
    if (!record) return false;
    if (record->thread) {
        // Waited for in slices, so that a waiter asked to stop (the program's exit)
        // stops its download at once instead of after the whole wait.
        bool ended = false;
        const uint64_t start = win::ClockNowMs();
        for (;;) {
            if (win::ThreadStopRequested()) break;
            uint64_t elapsed = win::ClockNowMs() - start;
            if (elapsed >= waitMs) break;
            auto slice = static_cast<win::DWORD>(std::min<uint64_t>(waitMs - elapsed, kWaitSliceMs));
            if (win::WaitForSingleObject(record->thread, slice) == win::WAIT_OBJECT_0) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            record->transfer.Cancel();
            win::WaitForSingleObject(record->thread, win::INFINITE);
        }
        win::CloseHandle(record->thread);
    }
    bool complete = record->complete;
    delete record;
    return complete;
}

win::DWORD DownloadThreadProc(void* param) {
    auto* record = static_cast<DownloadRecord*>(param);
    if (record->target.empty()) {
        LogError((L"下载链接错误， 下载" + record->url).c_str());
        return 0;
    }
    // A name of this download's own: another download to the same target (a second
    // update check, say) must neither write into this file nor remove it.
    std::wstring temp = record->target + L"." + std::to_wstring(win::GetCurrentThreadId()) + L".part";
    FILE* file = nullptr;
    if (win::_wfopen_s(&file, temp.c_str(), L"wb") != 0 || !file) {
        LogError((L"下载链接错误， 下载" + win::ShownPath(record->target)).c_str());
        return 0;
    }
    record->status.file = file;
    // Update files are started later and pushed images shown: every place a
    // download goes to, each redirect's included, obeys the rule of every request.
    record->transfer.SetUrlCheck([](const std::wstring& url) {
        if (IsAcceptedServerUrl(url)) return true;
        LogError((L"Download refused: the address is neither https nor local: " + url.substr(0, url.find_first_of(L"?#")))
                     .c_str());
        return false;
    });
    record->result = record->transfer.Run(record->url, record->status, kMaxDownloadBytes);
    record->status.file = nullptr;
    bool written = std::fclose(file) == 0;
    if (record->result == winhttp::DL_S_OK && written &&
        win::MoveFileExW(temp.c_str(), record->target.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
        record->complete = true;
        LogInfo((L"Downloaded " + win::ShownPath(record->target)).c_str());
        if (record->app)
            CApp::SendToWindows(MSG_TARGET_MAIN, record->app, UM_DOWNLOAD_DONE, 0,
                                reinterpret_cast<win::LPARAM>(record));
        return 0;
    }
    win::_wremove(temp.c_str());
    if (record->result == winhttp::DL_E_OUTOFMEMORY) return 8;
    if (record->result == winhttp::INET_E_DOWNLOAD_FAILURE || !written)
        LogError((L"下载链接错误， 下载" + win::ShownPath(record->target)).c_str());
    return 0;
}
