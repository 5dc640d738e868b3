#pragma once
// URL-to-file downloads (the transfer part): the body goes to a sink, progress
// is reported with the binding status numbers the program's logic uses, and
// another thread can cancel the transfer at any moment.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace winhttp {

using HRESULT = int32_t;
constexpr HRESULT DL_S_OK = 0;
constexpr HRESULT DL_E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT DL_E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008u);

constexpr uint32_t BINDSTATUS_DOWNLOADINGDATA = 5;
constexpr uint32_t BINDSTATUS_ENDDOWNLOADDATA = 6;

class IDownloadCallback {
public:
    virtual ~IDownloadCallback() = default;
    // Takes the next body bytes; false stops the download as failed.
    virtual bool OnData(const char* data, size_t size) = 0;
    // progress and maximum in bytes (maximum 0 while unknown).
    virtual void OnProgress(uint64_t progress, uint64_t maximum, uint32_t status) = 0;
};

class Download {
public:
    // Tells whether an address may be fetched; asked for the first address and
    // for every place a redirect names, before anything is sent there.
    using UrlCheck = std::function<bool(const std::wstring& url)>;

    // Downloads url (http or https; an https download is never redirected to
    // plain http; at most 10 redirects). Fails with INET_E_DOWNLOAD_FAILURE on
    // a transport error, an HTTP error status, a body cut short or one larger
    // than maxBytes (0: no bound), an address the check refuses, and with
    // DL_E_ABORT once Cancel was called.
    HRESULT Run(const std::wstring& url, IDownloadCallback& callback, uint64_t maxBytes);
    // Before Run.
    void SetUrlCheck(UrlCheck check) { check_ = std::move(check); }
    // Any thread, before or during Run.
    void Cancel();
    bool Cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
    UrlCheck check_;
    std::mutex lock_;
    class Transfer* running_ = nullptr;
};

}  // namespace winhttp
