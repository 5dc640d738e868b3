#include "platform/http/transfer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/http/errors.h"
#include "platform/win32/threads.h"

namespace winhttp {

namespace {
// Past this much unread body the transfer pauses until the reader catches up,
// so a reader that stops early never makes us hold a whole huge answer.
constexpr size_t kPauseAbove = 1u << 20;
}  // namespace

void EnsureCurlGlobal() { curl::Available(); }

uint32_t ErrorFromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_WINHTTP_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_WINHTTP_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return ERROR_WINHTTP_OPERATION_CANCELLED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return ERROR_WINHTTP_SECURE_FAILURE;
    default: return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

uint32_t ErrorOf(const Transfer& t) {
    return t.HeaderTooLong() ? ERROR_WINHTTP_HEADER_SIZE_OVERFLOW : ErrorFromCurl(t.Result());
}

Transfer::Transfer() {
    EnsureCurlGlobal();
    easy_ = curl::easy_init();
    multi_ = curl::multi_init();
    if (!easy_) return;
    curl::easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl::easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl::easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl::easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl::easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl::easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl::easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl::easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl::easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl::easy_setopt(easy_, CURLOPT_PREREQDATA, this);
}

Transfer::~Transfer() {
    if (multi_ && easy_ && added_) curl::multi_remove_handle(multi_, easy_);
    if (easy_) curl::easy_cleanup(easy_);
    if (multi_) curl::multi_cleanup(multi_);
}

void Transfer::SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t receiveMs) {
    sendMs_ = sendMs;
    receiveMs_ = receiveMs;
    if (easy_) curl::easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
}

bool Transfer::Start() {
    if (!Valid()) return false;
    Touch();
    if (curl::multi_add_handle(multi_, easy_) != CURLM_OK) return false;
    added_ = true;
    return true;
}

void Transfer::Finish(CURLcode code) {
    if (finished_) return;
    finished_ = true;
    // The header callback's refusal stands for the answer it found broken.
    result_ = badAnswer_ ? CURLE_WEIRD_SERVER_REPLY : code;
    if (added_) {
        curl::multi_remove_handle(multi_, easy_);
        added_ = false;
    }
}

void Transfer::Cancel() {
    cancelled_ = true;
    if (multi_) curl::multi_wakeup(multi_);
}

void Transfer::Drive(const std::function<bool()>& until) {
    using clock = std::chrono::steady_clock;
    while (!finished_ && !until()) {
        // A worker asked to stop (the program's exit) gives up its exchange.
        if (cancelled_ || win::ThreadStopRequested()) {
            Finish(CURLE_ABORTED_BY_CALLBACK);
            break;
        }
        // A peer that sends a byte now and then never lets the stretches below
        // run out; the whole exchange has its bound too. Checked before each
        // step, so that a reader pulling byte after byte meets it as well.
        if (hasDeadline_ && clock::now() >= deadline_) {
            Finish(CURLE_OPERATION_TIMEDOUT);
            break;
        }
        int running = 0;
        if (curl::multi_perform(multi_, &running) != CURLM_OK) {
            Finish(CURLE_OUT_OF_MEMORY);
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl::multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_) continue;
            // libcurl refuses a header line past its bound as if memory had run out.
            if (msg->data.result == CURLE_OUT_OF_MEMORY && !headersDone_) headerTooLong_ = true;
            Finish(msg->data.result);
        }
        if (finished_ || until()) break;
        // Once connected, a stretch without any progress is the time-out: the
        // sending bound while the request goes out, the receiving one after.
        if (connected_ && !paused_) {
            uint32_t limit = uploadDone_ ? receiveMs_ : sendMs_;
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - lastActivity_);
            if (limit != 0 && idle.count() >= static_cast<long long>(limit)) {
                Finish(CURLE_OPERATION_TIMEDOUT);
                break;
            }
        }
        if (paused_) break;  // the reader has to take what is buffered first
        curl::multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
}

size_t Transfer::Take(char* out, size_t max) {
    size_t n = std::min(max, Buffered());
    if (n) std::memcpy(out, buffer_.data() + readPos_, n);
    readPos_ += n;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    }
    if (paused_ && Buffered() < kPauseAbove) {
        paused_ = false;
        Touch();
        curl::easy_pause(easy_, CURLPAUSE_CONT);
    }
    return n;
}

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of a header line named name (any case), or false when it is another one.
bool HeaderValue(const char* data, size_t n, const char* name, std::string& value) {
    const size_t length = std::strlen(name);
    if (n <= length || data[length] != ':' || strncasecmp(data, name, length) != 0) return false;
    value = Trimmed(std::string(data + length + 1, n - length - 1));
    return true;
}

// A length of up to 18 digits: what a 64-bit count holds.
bool IsLength(const std::string& text) {
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The framing of an answer is checked here, where libcurl would take it as it
// comes: a length that is no number, or two lengths that differ, leave no way
// to tell where the body ends; a body coded in a way nobody asked for cannot
// be read. Either is a broken answer, not a body.
bool Transfer::CheckHeader(const char* data, size_t n) {
    std::string value;
    if (HeaderValue(data, n, "content-length", value)) {
        if (!IsLength(value) || (!contentLength_.empty() && contentLength_ != value)) return false;
        contentLength_ = value;
    } else if (HeaderValue(data, n, "content-encoding", value)) {
        if (!value.empty() && strcasecmp(value.c_str(), "identity") != 0) return false;
    }
    return true;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<Transfer*>(p);
    size_t n = size * count;
    self->Touch();
    self->uploadDone_ = true;
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) {
        self->headersDone_ = false;
        self->contentLength_.clear();
        long code = 0;
        const char* sp = static_cast<const char*>(std::memchr(data, ' ', n));
        if (sp) code = std::strtol(sp + 1, nullptr, 10);
        self->status_ = code;
    } else if ((n == 2 && data[0] == '\r') || (n == 1 && data[0] == '\n')) {
        // The end of a header block; interim 1xx answers and redirects are
        // followed by another one.
        bool redirect = self->status_ >= 300 && self->status_ < 400;
        if (self->status_ >= 200 && (!redirect || self->followedByCaller_)) self->headersDone_ = true;
    } else if (!self->CheckHeader(data, n)) {
        self->badAnswer_ = true;
        return 0;
    }
    return n;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<Transfer*>(p);
    size_t n = size * count;
    self->Touch();
    self->headersDone_ = true;
    if (self->cancelled_) return 0;
    if (self->sink_) return self->sink_(data, n) ? n : 0;
    if (self->Buffered() >= kPauseAbove) {
        self->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    self->buffer_.append(data, n);
    return n;
}

int Transfer::OnProgress(void* p, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* self = static_cast<Transfer*>(p);
    if (self->cancelled_) return 1;
    if (ulnow != self->lastUp_ || dlnow != self->lastDown_) {
        self->lastUp_ = ulnow;
        self->lastDown_ = dlnow;
        self->Touch();
    }
    if (self->connected_ && ulnow >= ultotal) self->uploadDone_ = true;
    return 0;
}

int Transfer::OnConnected(void* p, char*, char*, int, int) {
    auto* self = static_cast<Transfer*>(p);
    self->connected_ = true;
    self->Touch();
    return CURL_PREREQFUNC_OK;
}

}  // namespace winhttp
