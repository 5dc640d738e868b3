#pragma once
// One libcurl transfer driven step by step on the calling thread, so that a
// caller can wait for the answer's headers, then pull the body piece by piece,
// and so that another thread can cancel it at once. Shared by the request
// handles and the URL-to-file download.
#include <curl/curl.h>

#include "platform/http/curl_library.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace winhttp {

class Transfer {
public:
    // Receives body bytes; returns false to abort the transfer.
    using BodySink = std::function<bool(const char* data, size_t size)>;

    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool Valid() const { return easy_ != nullptr && multi_ != nullptr; }
    CURL* Easy() { return easy_; }

    // Without a sink the body is kept in an internal buffer for Take().
    void SetBodySink(BodySink sink) { sink_ = std::move(sink); }
    void SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t receiveMs);
    // The moment the whole exchange ends in a time-out, however steadily the peer
    // keeps sending; none by default.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) {
        deadline_ = deadline;
        hasDeadline_ = true;
    }
    // When the caller follows redirects itself, a 3xx answer's headers are the
    // answer's headers; by default libcurl follows and they are skipped.
    void SetFollowedByCaller(bool byCaller) { followedByCaller_ = byCaller; }

    bool Start();
    // Runs the transfer until `until` holds or it has finished.
    void Drive(const std::function<bool()>& until);
    // Any thread. A transfer also stops when the thread driving it is asked to stop.
    void Cancel();

    bool Finished() const { return finished_; }
    CURLcode Result() const { return result_; }
    // The answer's header block ran past what libcurl takes in one line.
    bool HeaderTooLong() const { return headerTooLong_; }
    bool HeadersDone() const { return headersDone_; }
    long Status() const { return status_; }

    size_t Buffered() const { return buffer_.size() - readPos_; }
    size_t Take(char* out, size_t max);

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    static int OnConnected(void* self, char*, char*, int, int);
    void Finish(CURLcode code);
    bool CheckHeader(const char* data, size_t n);
    void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool added_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    bool headersDone_ = false;
    long status_ = 0;
    bool paused_ = false;
    bool connected_ = false;
    bool uploadDone_ = false;
    bool followedByCaller_ = false;
    bool badAnswer_ = false;
    bool headerTooLong_ = false;
    std::string contentLength_;
    curl_off_t lastUp_ = 0;
    curl_off_t lastDown_ = 0;
    std::atomic<bool> cancelled_{false};
    uint32_t sendMs_ = 30000;
    uint32_t receiveMs_ = 30000;
    std::chrono::steady_clock::time_point lastActivity_;
    std::chrono::steady_clock::time_point deadline_;
    bool hasDeadline_ = false;
    std::string buffer_;
    size_t readPos_ = 0;
    BodySink sink_;
};

// Maps a finished transfer's result to the layer's error number.
uint32_t ErrorFromCurl(CURLcode code);
// A finished transfer's error number, a header too long told apart.
uint32_t ErrorOf(const Transfer& t);

// Makes sure libcurl is loaded and its global state set up, once per process.
void EnsureCurlGlobal();

}  // namespace winhttp
