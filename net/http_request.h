#pragma once
// CHttpRequest: one synchronous HTTP exchange, made on the thread that uses it:
// construct with the URL, extend the header text, Connect, Send, read the
// response, destroy. Every request to the maker's server and to the web
// services goes through it.
#include <cstdint>
#include <string>

#include "platform/http/winhttp.h"

class CHttpRequest {
public:
    // Answers larger than this are refused: the exchange keeps no response and
    // fails with ERROR_WINHTTP_INVALID_SERVER_RESPONSE.
    static constexpr uint32_t kMaxResponseBytes = 4u << 20;

    explicit CHttpRequest(const std::wstring& url);
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Splits url into scheme, host, port and path (query and fragment dropped);
    // on failure host and path stay empty and the connection later fails.
    void CrackUrl(const std::wstring& url);
    void Connect();
    // verb is L"GET" (data become the query of the path) or L"POST" (data are the
    // body). *errorCode, cleared by the caller, receives the last error when the
    // request could not be opened, sent or received, and
    // ERROR_WINHTTP_INVALID_SERVER_RESPONSE for an answer whose status is not
    // a success (2xx) or that is too large; such an answer keeps no response,
    // nor does one whose body did not arrive whole (the read's error is given).
    void Send(const char* data, uint32_t length, const std::wstring& verb, uint32_t* errorCode);
    // Adds data as the query of the path: "?" or "&" as separator, a leading "&"
    // of data dropped.
    void AppendQuery(const std::wstring& data);

    // The answer's bytes followed by a NUL, or null when none arrived.
    const char* GetResponse() const { return hasResponse_ ? response_.c_str() : nullptr; }
    uint32_t GetResponseLength() const { return responseLength_; }

    uint32_t scheme = 0;
    std::wstring host;
    uint32_t port = 0;
    std::wstring path;
    winhttp::HINTERNET connection = nullptr;
    winhttp::HINTERNET session = nullptr;
    // Request header lines separated by "\r\n".
    std::wstring headerText = L"Content-type: application/x-www-form-urlencoded";
    // The largest answer this exchange keeps.
    uint32_t maxResponseBytes = kMaxResponseBytes;

private:
    void LogHeaderError(const std::wstring& names);
    void LogBadStatus(uint32_t status);
    void LogResponseTooLarge();
    void LogAnswerNotWhole(uint32_t error, size_t received);
    void LogBrokenHead(uint32_t error);

    uint32_t connectError_ = 0;
    std::string response_;
    bool hasResponse_ = false;
    uint32_t responseLength_ = 0;
};
