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

namespace {

constexpr int kMaxRedirects = 10;

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme of an absolute URL in lower case, up to its "://".
std::string SchemeOf(const std::string& url) {
    const size_t end = url.find("://");
    std::string scheme = url.substr(0, end == std::string::npos ? 0 : end);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme;
}

// A status whose answer is the file itself: a success that carries a body. No
// content (204, 205), a part of it (206) and the other 3xx (a choice, "not
// modified", "use a proxy") bring no file.
bool IsFileStatus(long status) { return status >= 200 && status <= 299 && status != 204 && status != 205 && status != 206; }

}  // namespace

HRESULT Download::Run(const std::wstring& url, IDownloadCallback& callback, uint64_t maxBytes) {
    if (cancelled_) return DL_E_ABORT;
    if (check_ && !check_(url)) return INET_E_DOWNLOAD_FAILURE;
    // Blanks and characters outside ASCII in the path and query are escaped, as a
    // request's path is; the transfer refuses them raw.
    std::string target = ToUtf8(EscapeUrlAfterHost(url));
    bool secure = SchemeOf(target) == "https";

    uint64_t received = 0;
    curl_off_t expected = 0;
    bool tooLarge = false;
    const Timeouts limits = GetDefaultTimeouts();
    // Redirects are followed here, hop by hop, so that every new place is checked
    // before anything is asked of it.
    for (int hops = 0;; ++hops) {
        Transfer t;
        if (!t.Valid()) return DL_E_OUTOFMEMORY;
        t.SetBodySink([&](const char* data, size_t size) {
            if (IsRedirect(t.Status())) return true;  // the page of a redirect is not the file
            if (!IsFileStatus(t.Status())) return false;
            if (received == 0) {
                curl_off_t length = -1;
                if (curl::easy_getinfo(t.Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                    length > 0)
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
        t.SetTimeouts(limits.connectMs, limits.sendMs, limits.receiveMs);
        CURL* e = t.Easy();
        curl::easy_setopt(e, CURLOPT_URL, target.c_str());
        curl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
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
        if (tooLarge || (!IsRedirect(t.Status()) && !IsFileStatus(t.Status()))) return INET_E_DOWNLOAD_FAILURE;
        if (t.Result() == CURLE_OUT_OF_MEMORY) return DL_E_OUTOFMEMORY;
        if (t.Result() != CURLE_OK) return INET_E_DOWNLOAD_FAILURE;
        if (!IsRedirect(t.Status())) {
            if (!IsFileStatus(t.Status())) return INET_E_DOWNLOAD_FAILURE;
            break;
        }

        char* location = nullptr;
        if (curl::easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return INET_E_DOWNLOAD_FAILURE;  // a redirect that names no place brings no file
        const std::string next = location;
        const std::string scheme = SchemeOf(next);
        if (hops + 1 > kMaxRedirects || (scheme != "https" && (secure || scheme != "http")))
            return INET_E_DOWNLOAD_FAILURE;
        if (check_ && !check_(FromUtf8(next))) return INET_E_DOWNLOAD_FAILURE;
        secure = secure || scheme == "https";
        target = next;
    }
    callback.OnProgress(received, received, BINDSTATUS_ENDDOWNLOADDATA);
    return DL_S_OK;
}

}  // namespace winhttp
