#include "net/search_api_comm.h"

#include <memory>

#include "core/app.h"
#include "core/app_history.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "net/form_data.h"
#include "net/request_thread.h"
#include "net/server_address.h"
#include "platform/http/errors.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "query/handover.h"
#include "query/url_encode.h"

std::atomic<unsigned> SearchAPIComm::requestCounter{0};

namespace {

// A piece of the query text: from the template (searched for placeholders) or an
// inserted argument (never searched again).
struct Piece {
    std::string text;
    bool fromTemplate;
};

// Splits the template pieces at each "%<number>" and puts value in its place.
std::vector<Piece> InsertArgument(const std::vector<Piece>& pieces, int number, const std::string& value) {
    const std::string placeholder = "%" + std::to_string(number);
    std::vector<Piece> out;
    for (const Piece& piece : pieces) {
        if (!piece.fromTemplate) {
            out.push_back(piece);
            continue;
        }
        size_t from = 0, at = 0;
        while ((at = piece.text.find(placeholder, at)) != std::string::npos) {
            // "%1" must not take the start of "%10".
            const size_t after = at + placeholder.size();
            if (after < piece.text.size() && piece.text[after] >= '0' && piece.text[after] <= '9') {
                at = after;
                continue;
            }
            out.push_back({piece.text.substr(from, at - from), true});
            out.push_back({value, false});
            from = at = after;
        }
        out.push_back({piece.text.substr(from), true});
    }
    return out;
}

win::DWORD DebounceThreadProc(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record->app;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD id = record->threadId;
    auto* sequence = static_cast<int*>(registry.GetParam(PARAMS_OWNED, id, L"seq"));
    auto* comm = static_cast<SearchAPIComm*>(registry.GetParam(PARAMS_BORROWED, id, L"comm"));
    const unsigned mine = sequence ? static_cast<unsigned>(*sequence) : 0;
    win::Sleep(kDebounceMs);
    if (SearchAPIComm::requestCounter.load() == mine && !app->quitting) {
        auto* data = static_cast<std::string*>(registry.GetParam(PARAMS_OWNED, id, L"data"));
        if (comm) {
            app->CountFeature(comm->serviceTag);
            if (data && !data->empty()) {
                const std::string query = comm->PrepareData(*data);
                if (!query.empty()) BasicComm::StartRequest(comm, nullptr, query, COMM_MODE_GET, 0);
            }
        }
    }
    // The request thread, when one was started, holds the object on its own.
    DropCreatedObject(comm);
    registry.RemoveTask(id);
    return 0;
}

}  // namespace

std::string SearchAPIComm::FillTemplate(const std::wstring& templateText, const std::vector<std::wstring>& args) {
    std::vector<Piece> pieces{{ConvertMarkingMissing(templateText), true}};
    for (size_t i = 0; i < args.size(); ++i) {
        for (Piece& piece : pieces) {
            piece.text = ReplaceAll(piece.text, "%2C", ",");
            piece.text = ReplaceAll(piece.text, "%3A", ":");
            piece.text = ReplaceAll(piece.text, "%3F", "?");
        }
        pieces = InsertArgument(pieces, static_cast<int>(i + 1), UrlEncode(WideToUtf8(args[i])));
    }
    std::string w;
    for (const Piece& piece : pieces) w += piece.text;
    return w;
}

std::string SearchAPIComm::BuildData(dui::CStdPtrArray* params) {
    if (!params || params->GetSize() == 0) return std::string();
    templateText = ParamText(params, 0);
    if (const auto* stampAt = static_cast<const int*>(params->GetAt(1))) stamp = *stampAt;
    serviceTag = ParamText(params, 2);
    long long n = ParamInt(params, 3);
    if (n < 0) n = 0;
    if (n > params->GetSize() - 4) n = params->GetSize() > 4 ? params->GetSize() - 4 : 0;
    arguments.clear();
    for (int i = 0; i < n; ++i) arguments.push_back(ParamText(params, 4 + i));
    queryText = arguments.empty() ? std::wstring() : arguments.front();
    if (params->GetSize() > 4 + n) extraHeaders = ParamText(params, static_cast<int>(4 + n));
    return FillTemplate(templateText, arguments);
}

void SearchAPIComm::Send(dui::CStdPtrArray* params, int) {
    if (!app || !app->threadRegistry) return;
    const std::string query = BuildData(params);
    // The query may carry the client id and a header the service key.
    if (!IsAcceptedServerUrl(host)) {
        LogError((L"Request not sent: the service address is neither https nor local: " + host).c_str());
        return;
    }
    // Raised here, in the order of the changes, so that the newest change is the
    // one that goes on whatever order the workers wake in.
    const unsigned sequence = ++requestCounter;
    CThreadRegistry& registry = *app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = app;
    // The worker's hold, taken while the sender still holds the object.
    HoldCreatedObject(this);
    const bool started = registry.StartWorker(record, &DebounceThreadProc, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"comm", static_cast<SearchAPIComm*>(this), TYPED_BORROWED);
        if (!query.empty()) registry.SetParam(PARAMS_OWNED, id, L"data", new std::string(query), TYPED_NARROW);
        registry.SetParam(PARAMS_OWNED, id, L"seq", new int(static_cast<int>(sequence)), TYPED_INT);
    });
    if (!started) DropCreatedObject(this);
}

void SearchAPIComm::SendWithoutPause(dui::CStdPtrArray* params) {
    const std::string query = BuildData(params);
    if (!app) return;
    app->CountFeature(serviceTag);
    if (!query.empty()) StartRequest(this, nullptr, PrepareData(query), COMM_MODE_GET, 0);
}

void SearchAPIComm::SendRows(unsigned message, ResultList* rows) {
    SendToBox(app, message, HandOverRows(app, rows), stamp);
}

bool SearchAPIComm::BodyWithinBound(const std::string& body, const wchar_t* logLine) {
    if (body.size() <= kServiceBodyMaxBytes) return true;
    LogError((std::wstring(logLine) + L" an answer of " + std::to_wstring(body.size()) + L" bytes, dropped").c_str());
    // Reported as an answer too large for any request is.
    ReportError(TransportFailureText(winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE));
    return false;
}

bool SearchAPIComm::AnswerParses(bool parses, const wchar_t* logLine) {
    if (parses) return true;
    LogError((std::wstring(logLine) + L" an answer that does not parse, dropped").c_str());
    ReportError(TransportFailureText(winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE));
    return false;
}

bool SearchAPIComm::HandleLocalError(const std::string& body, bool localError, const wchar_t* logLine) {
    if (!localError) return false;
    LogError((logLine + NarrowToWide(body)).c_str());
    ReportError(body);
    return true;
}

void SearchAPIComm::SendSuggestions(const std::vector<std::wstring>& texts) {
    auto rows = std::make_unique<ResultList>();
    for (const std::wstring& text : texts) {
        if (rows->size() >= kServiceMaxRows) break;
        ResultEntry row(EscapeRowMarkup(text), L"", L"", 0);
        // Running a row uses its plain text; where that would not give the
        // suggestion back (a "<" in it), the suggestion itself is the value.
        if (RemoveRowMarkup(row.text) != text) row.value = text;
        rows->push_back(row);
    }
    if (app) app->MatchHistory(queryText, *rows);
    SendRows(UM_SEARCH_RESULTS, rows.release());
}
