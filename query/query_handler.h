#pragma once
// CQueryHandler: the application's query handler. It classifies what the user
// types, answers arithmetic at once, picks the channel for type-ahead lookups,
// and runs the text by its kind when the user presses Enter.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/info.h"
#include "query/result_entry.h"
#include "query/result_row.h"

class CApp;
class CSettings;
class CSearchService;
class WebChannel;
namespace dui {
class CStdPtrArray;
}

// Modes of RunQuery.
constexpr int RUN_MODE_RUN = 1;              // Enter or a row click
constexpr int RUN_MODE_OPEN_PROGRAM = 3;     // open as a program
constexpr int RUN_MODE_STORE_DOWNLOAD = 4;   // store a download address, then open as a program
constexpr int RUN_MODE_SHIFT_ENTER = 5;      // Shift+Enter: open as a program

// Row indexes of RunQuery besides a real row.
constexpr int ROW_INDEX_NONE_SELECTED = -1;  // the list is shown, no row selected
constexpr int ROW_INDEX_LIST_HIDDEN = -2;    // the list is not shown

// Answers of the run operations.
constexpr int RUN_RESULT_NOTHING = 0;        // nothing could be run
constexpr int RUN_RESULT_KEEP_BOX = 1;       // the box stays shown
constexpr int RUN_RESULT_DONE = 2;

// Usage-report kinds.
constexpr int RECORD_KIND_SITE = 257;
constexpr int RECORD_KIND_SEARCH = 258;
constexpr int RECORD_KIND_APP = 514;

// The stamp of calculator results, never older than the box's counter.
constexpr int CALC_RESULT_STAMP = 0x7FFFFFFF;

class CQueryHandler {
public:
    explicit CQueryHandler(CApp* app = nullptr);
    ~CQueryHandler();
    CQueryHandler(const CQueryHandler&) = delete;
    CQueryHandler& operator=(const CQueryHandler&) = delete;

    void SetApp(CApp* app) { app_ = app; }
    CApp* GetApp() const { return app_; }
    const std::set<std::wstring>& GetTldSet() const { return tldSet_; }

    // ---- typing --------------------------------------------------------------------
    // Classifies a lower-cased copy of text; writes the kind to kindOut when given
    // and returns the web channel whose prompt is the typed keyword (disabled ones
    // too), or null.
    channel_info* ParseQuery(const wchar_t* text, int* kindOut);
    // One change of the box text (as typed): the mode icon, the calculator, and the
    // local or online lookups for the chosen channel. rows is the box's row list of
    // this change, into which the favourites lookup writes at once.
    void OnInputChanged(const wchar_t* text, int stamp, int extra, ResultList* rows);
    // The calculator row for record (kind INPUT_KIND_CALC, text = the typed text).
    int Calculate(const user_in& record);

    // ---- browser and favourites scan --------------------------------------------
    // Starts BrowserScanThread for the handler's app with favorMap (importer class
    // name -> location), which the worker owns from then on (freed when the
    // scan cannot start).
    static void StartBrowserScan(CQueryHandler* handler, std::map<std::wstring, std::wstring>* favorMap);

    // ---- running -------------------------------------------------------------------
    // Enter, a row click or a confirmed question: classifies text, takes the chosen
    // row into account and runs it by mode. rowIndex: a row, or -1 / -2.
    int RunQuery(const wchar_t* text, const std::vector<IResultRow*>& rows, const std::wstring& channelId,
                 int mode, int rowIndex, bool inOrder);
    // Runs a classified record by its kind; row is the chosen row or null.
    int Execute(user_in& record, const std::wstring& channelId, const IResultRow* row);
    int OpenFilePath(user_in& record);
    int OpenSoftware(user_in& record);
    void LaunchSoftware(const std::wstring& path);
    int RunKeyword(user_in& record, const std::wstring& channelId);
    int OpenMemo(user_in& record);
    // Puts text on the clipboard as CF_UNICODETEXT; false when any step failed.
    bool CopyResult(const std::wstring& text);

    // Creates the request of className, binds it to the application and the
    // server base URL and sends params. The application pointer is taken from the
    // first handler that sends and kept for the run.
    static void SendComm(const std::wstring& className, CQueryHandler* handler, dui::CStdPtrArray* params,
                         bool wait);

private:
    int ExecuteKeywordChannel(user_in& record, channel_info* current, const std::wstring& channelId,
                              const IResultRow* row);
    int RunChannel(user_in& record, const channel_info& channel, const std::wstring& channelId,
                   const IResultRow* row);
    int OpenAddress(user_in& record, const std::wstring& channelId, const IResultRow* row);
    void SendUsageReport(user_in& record, int kind, WebChannel* channel);
    // Puts the keyword back in front of the text (with the case it was typed in).
    void FoldKeyword(user_in& record) const;
    CSettings* Settings() const;
    CSearchService* Search() const;

    std::set<std::wstring> tldSet_;
    CApp* app_ = nullptr;
    // The text of the run in progress as typed and lower-cased, so that a keyword
    // folded back into the query keeps the typed case.
    std::wstring runTyped_;
    std::wstring runLowered_;
};
