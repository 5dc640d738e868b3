/*
 * Starts the download in the given folder and hands its record to FinishDownload with the wait, a
 * negative waitMs becoming 0.
 */
#include "net/icon_fetcher.h"

#include "net/downloads.h"
#include "platform/win32/files.h"

bool DownloadIconFetcher::Fetch(const std::wstring& url, const std::wstring& folder, int waitMs) {
    win::CreateDirectoryW(folder.c_str(), nullptr);  // may be there already
    DownloadHolder holder;
    holder.app = app_;
    DownloadRecord* record = StartDownload(holder, url, folder);
    return FinishDownload(record, waitMs < 0 ? 0 : static_cast<win::DWORD>(waitMs));
}
