#include "platform/http/download.h"

#include "platform/http/transfer.h"
#include "platform/http/url_escape.h"
#include "platform/http/utf8.h"
#include "platform/http/winhttp.h"

namespace winhttp {

void Download::Cancel() {
    cancelled_ = true;
    std::lock_guard<std::mutex> guard(lock_);
    if (running_) running_->Cancel();
}

HRESULT Download::Run(const std::wstring& url, IDownloadCallback& callback, uint64_t maxBytes) {
    if (cancelled_) return DL_E_ABORT;
    // Blanks and characters outside ASCII in the path and query are escaped, as a
    // request's path is; the transfer refuses them raw.
    std::string target = ToUtf8(EscapeUrlAfterHost(url));
    // The scheme in any case, as the URL checks before the download read it.
    std::string scheme = target.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    bool secure = scheme == "https://";

    Transfer t;
    if (!t.Valid()) return DL_E_OUTOFMEMORY;
    uint64_t received = 0;
    curl_off_t expected = 0;
    bool tooLarge = false;
    t.SetBodySink([&](const char* data, size_t size) {
        if (received == 0) {
            curl_off_t length = -1;
            if (curl::easy_getinfo(t.Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
                expected = length;
        }
        received += size;
        if (maxBytes && received > maxBytes) {
            tooLarge = true;
            return false;
        }
        if (!callback.OnData(data, size)) return false;
        callback.OnProgress(received, static_cast<uint64_t>(expected), BINDSTATUS_DOWNLOADINGDATA);
        return true;
    });
    Timeouts limits = GetDefaultTimeouts();
    t.SetTimeouts(limits.connectMs, limits.sendMs, limits.receiveMs);
    CURL* e = t.Easy();
    curl::easy_setopt(e, CURLOPT_URL, target.c_str());
    curl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl::easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl::easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    if (maxBytes) curl::easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));

    {
        std::lock_guard<std::mutex> guard(lock_);
        if (cancelled_) return DL_E_ABORT;
        running_ = &t;
    }
    bool started = t.Start();
    if (started) t.Drive([] { return false; });
    {
        std::lock_guard<std::mutex> guard(lock_);
        running_ = nullptr;
    }
    if (!started) return DL_E_OUTOFMEMORY;
    if (cancelled_) return DL_E_ABORT;
    if (tooLarge) return INET_E_DOWNLOAD_FAILURE;
    if (t.Result() == CURLE_OUT_OF_MEMORY) return DL_E_OUTOFMEMORY;
    if (t.Result() != CURLE_OK) return INET_E_DOWNLOAD_FAILURE;
    callback.OnProgress(received, received, BINDSTATUS_ENDDOWNLOADDATA);
    return DL_S_OK;
}

}  // namespace winhttp
