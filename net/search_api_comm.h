#pragma once
// SearchAPIComm: the base of every request to an outside web service
// (suggestions, translation, weather, stock quotes). It fills a query template
// with the arguments, waits until typing has paused for 200 ms and sends only the
// newest request; its classes cut the answer into rows for the search box.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "net/comm.h"
#include "query/result_entry.h"

// How long typing must pause before a web service is asked, in milliseconds.
constexpr unsigned kDebounceMs = 200;
// Answers of the web services are a few kilobytes; more is not one of theirs.
constexpr std::size_t kServiceBodyMaxBytes = 1u << 20;
// Rows taken from one answer: the box shows five; the rest is never read.
constexpr std::size_t kServiceMaxRows = 20;

// Parameter array (built by CSearchService::RequestSuggestions): 0 the query
// template (std::wstring* with %1 .. %n), 1 the address of the request stamp
// (int*), 2 the service tag (std::wstring*, also the usage counter's name), 3 n in
// the pointer slot, 4 .. 3 + n the arguments (std::wstring*), 4 + n an optional
// extra header line (std::wstring*).
class SearchAPIComm : public BasicComm {
public:
    // Builds the query text and starts the debounce worker; returns at once.
    void Send(dui::CStdPtrArray* params, int wait) override;
    // The narrow query text; keeps stamp, query text, tag, template, arguments
    // and the extra header line in the object.
    std::string BuildData(dui::CStdPtrArray* params) override;

    // Builds the query text and sends it at once, counted, without the pause and
    // without raising the request counter: for a request that follows an answer.
    void SendWithoutPause(dui::CStdPtrArray* params);

    // Called on the debounce worker once it goes on: the query text to send.
    // The weather request without a city finds the public address here, off the
    // UI thread.
    virtual std::string PrepareData(const std::string& data) { return data; }

    // The template filled with args: each argument UTF-8 and form-encoded; before
    // each argument is inserted, the encoded comma, colon and question mark of the
    // text so far become plain characters again.
    static std::string FillTemplate(const std::wstring& templateText, const std::vector<std::wstring>& args);

    // The process-wide request counter: raised by every Send, read again by each
    // worker after its pause.
    static std::atomic<unsigned> requestCounter;

    int stamp = 0;
    std::wstring queryText;   // argument 1 as typed
    std::wstring serviceTag;  // parameter 2
    std::wstring templateText;
    std::vector<std::wstring> arguments;

protected:
    // Stores rows in the id table and sends message (id, stamp) to the box.
    void SendRows(unsigned message, ResultList* rows);
    // The body is within kServiceBodyMaxBytes; a larger one is logged with
    // logLine and dropped.
    bool BodyWithinBound(const std::string& body, const wchar_t* logLine);
    // The local-error step every answer handler starts with: logged and reported.
    bool HandleLocalError(const std::string& body, bool localError, const wchar_t* logLine);
    // false, logged and reported as the server's failure, when an answer does
    // not parse: the box keeps the list it shows.
    bool AnswerParses(bool parses, const wchar_t* logLine);
    // Suggestion rows from texts, the matching recent inputs put in front, sent
    // as UM_SEARCH_RESULTS.
    void SendSuggestions(const std::vector<std::wstring>& texts);
};

// The four suggestion services. Each answer scanner gives the raw strings of
// an answer in order, at most kServiceMaxRows of them; a quoted string of 1000
// bytes or more is skipped.
class BaiduAPIComm : public SearchAPIComm {
public:
    void OnResponse(std::string body, bool localError) override;
};
class ZhihuAPIComm : public SearchAPIComm {
public:
    void OnResponse(std::string body, bool localError) override;
};
class TaobaoAPIComm : public SearchAPIComm {
public:
    void OnResponse(std::string body, bool localError) override;
};
class BaiduMusicAPIComm : public SearchAPIComm {
public:
    void OnResponse(std::string body, bool localError) override;
};

// Whether a suggestion answer read as text came whole: it opens a bracket or a
// brace, every one it opens is closed in order, and every string is closed
// (a backslash takes the character after it into the string).
bool IsWholeScriptAnswer(const std::string& body);
// Whether a suggestion answer read as JSON parses.
bool IsWholeJsonAnswer(const std::string& body);

// Every double-quoted string after the first "[" (the whole text without one),
// as narrow bytes; a quote after a backslash stays in the string.
std::vector<std::string> ScanBaiduAnswer(const std::string& body);
// The string after each quoted "question" (after the first "["), \u escapes
// decoded; a quote after a backslash stays in the string.
std::vector<std::wstring> ScanZhihuAnswer(const std::string& body);
// The first element of each element of the array "result", as text.
std::vector<std::string> ScanTaobaoAnswer(const std::string& body);
// The string after each quoted "songname", from the second byte on; a quote
// after a backslash stays in the string; \u escapes decoded.
std::vector<std::wstring> ScanMusicAnswer(const std::string& body);

// Direction codes of the translation.
constexpr int TRANSLATE_EN_ZH_FULL = 0x1001;
constexpr int TRANSLATE_ZH_EN_FULL = 0x1002;
constexpr int TRANSLATE_JP_ZH_FULL = 0x1003;
constexpr int TRANSLATE_ZH_JP_FULL = 0x1004;
constexpr int TRANSLATE_EN_ZH_DICT = 0x2005;
constexpr int TRANSLATE_ZH_EN_DICT = 0x2006;

class TranslateComm : public SearchAPIComm {
public:
    // Sets the direction from the endpoint (full translation or dictionary) and
    // the languages of arguments 2 and 3, then sends.
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    int direction = 0;
};

// Sets request's direction for the language pair; any other pair leaves it.
void GetTranslateDirection(bool full, const std::wstring& from, const std::wstring& to, TranslateComm* request);

class WeatherComm : public SearchAPIComm {
public:
    std::string PrepareData(const std::string& data) override;
    void OnResponse(std::string body, bool localError) override;
};

class StockComm : public SearchAPIComm {
public:
    void OnResponse(std::string body, bool localError) override;
};
