#pragma once
// Downloads of the update files and pushed images, each on a thread of its own.
// A download goes to a temporary name of its own next to its target and is
// renamed to the target only once it arrived complete, so a file that is cut
// short, refused or stopped never stands under the target name, and two
// downloads to one name leave the target whole (the one that ends last wins). A download that outlives its
// wait is stopped by cancelling its transfer, and its thread is always joined
// before the record goes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/http/download.h"
#include "platform/win32/types.h"

class CApp;
struct DownloadRecord;

// Largest file a download accepts.
constexpr uint64_t kMaxDownloadBytes = 256ull << 20;

// Longest waits for the updater, the patch and one pushed image.
constexpr win::DWORD kUpdaterWaitMs = 1800000;
constexpr win::DWORD kPatchWaitMs = 20000;
constexpr win::DWORD kIconWaitMs = 20000;

struct DownloadHolder {
    CApp* app = nullptr;
    DownloadRecord* record = nullptr;
};

// Writes the body to the temporary file and reports progress to the box
// (UM_DOWNLOAD_PROGRESS with bytes so far and bytes expected).
class DownloadStatus : public winhttp::IDownloadCallback {
public:
    explicit DownloadStatus(DownloadHolder* holder) : holder_(holder) {}
    bool OnData(const char* data, size_t size) override;
    void OnProgress(uint64_t progress, uint64_t maximum, uint32_t status) override;
    FILE* file = nullptr;

private:
    DownloadHolder* holder_;
};

struct DownloadRecord {
    explicit DownloadRecord(DownloadHolder* holder) : status(holder) {}
    win::HANDLE thread = nullptr;
    win::DWORD threadId = 0;
    int terminate = 0;
    CApp* app = nullptr;
    std::wstring url;
    std::wstring folder;    // ends in a backslash
    std::wstring target;    // folder + file name
    winhttp::Download transfer;
    DownloadStatus status;
    winhttp::HRESULT result = winhttp::INET_E_DOWNLOAD_FAILURE;
    bool complete = false;  // the target holds the whole file
};

// The file name of a URL: the text after its last "/" up to a "?" or "#", with
// every character but letters, digits, ".", "-" and "_" replaced by "_" and
// leading dots dropped, so it can only name a plain file inside its folder.
// Empty when the URL has no "/" or nothing usable follows it.
std::wstring GetUrlFileName(const std::wstring& url);

// Starts the download of url into folder under fileName (empty: the URL's file
// name). The record belongs to the caller, who ends it with FinishDownload.
// A calling thread that was asked to stop starts nothing: the download fails.
DownloadRecord* StartDownload(DownloadHolder& holder, const std::wstring& url, const std::wstring& folder,
                              const std::wstring& fileName = std::wstring());
// Waits up to waitMs for the download, stops it when it is still running,
// waits for its thread to end and frees the record. True when the file arrived
// complete under its target name.
bool FinishDownload(DownloadRecord* record, win::DWORD waitMs);

win::DWORD DownloadThreadProc(void* record);
