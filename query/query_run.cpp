// Running a query: Enter, a row click or a confirmed question runs the box text
// (or the chosen row) by its kind.
#include "core/app.h"
#include "core/factory.h"
#include "core/param_value.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "query/calculator.h"
#include "query/classifier.h"
#include "query/handover.h"
#include "query/launch.h"
#include "query/memo_opener.h"
#include "query/query_handler.h"
#include "query/search_service.h"
#include "query/shell_folders.h"
#include "query/text_replace.h"
#include "query/web_channel.h"

namespace {

// The confirm id of the question whether to keep a typed address as a site shortcut.
constexpr win::LPARAM CONFIRM_ID_SAVE_SITE = 2;

// The row a run uses: rowIndex counts from the end when the rows are shown
// bottom-up; -1 is the first row; -2 and an index outside the rows are none.
const IResultRow* RowAt(const std::vector<IResultRow*>& rows, int rowIndex, bool inOrder) {
    if (rows.empty() || rowIndex == ROW_INDEX_LIST_HIDDEN) return nullptr;
    if (rowIndex == ROW_INDEX_NONE_SELECTED) return rows.front();
    if (rowIndex < 0) return nullptr;
    const int count = static_cast<int>(rows.size());
    const int index = inOrder ? rowIndex : count - rowIndex - 1;
    if (index < 0 || index >= count) return nullptr;
    return rows[static_cast<std::size_t>(index)];
}

// The text a row runs with: its value, or its shown text without markup.
std::wstring RowRunText(const IResultRow& row) {
    std::wstring v = row.GetText();
    return v.empty() ? row.GetPlainText() : v;
}

}  // namespace

void CQueryHandler::FoldKeyword(user_in& record) const {
    if (record.prompt.empty()) return;
    // The classifier saw the lower-cased text; the keyword goes back as it was typed.
    std::wstring keyword = record.prompt;
    if (runLowered_.compare(0, keyword.size(), keyword) == 0 && runTyped_.size() >= keyword.size()) {
        keyword = runTyped_.substr(0, keyword.size());
    }
    record.text = keyword + L" " + record.text;
    record.prompt.clear();
}

int CQueryHandler::RunQuery(const wchar_t* text, const std::vector<IResultRow*>& rows,
                            const std::wstring& channelId, int mode, int rowIndex, bool inOrder) {
    runTyped_ = text ? text : L"";
    runLowered_ = ToLowerCopy(runTyped_);
    user_in record;
    ClassifyInput(runLowered_.c_str(), record, *this);
    // Case-sensitive paths and queries must go out as typed: the classifier only
    // decides the kind and the keyword. Every text it gives is a tail of the
    // input, and lower-casing keeps the length.
    if (record.text.size() <= runTyped_.size()) {
        record.text = runTyped_.substr(runTyped_.size() - record.text.size());
    }
    std::wstring v = record.text;
    CurrentInput dummy;
    CurrentInput& current = app_ ? app_->currentInput : dummy;

    if (record.kind == INPUT_KIND_CALC) {
        if (!rows.empty() && rows.front() && rowIndex != ROW_INDEX_LIST_HIDDEN) v = rows.front()->GetPlainText();
        // Without its result row (the list hidden, or the row already gone) the
        // answer is worked out again: an empty text would wipe the clipboard.
        if (v.empty()) v = CalculateText(runTyped_);
        record.text = v;
    }

    const IResultRow* chosen = rowIndex >= 0 ? RowAt(rows, rowIndex, inOrder) : nullptr;
    // Shift+Enter starts what it is given, and a typed path is opened, through the
    // shell: with a row found on this machine, or the typed text, never a web
    // suggestion.
    const bool toShell = mode == RUN_MODE_SHIFT_ENTER || (mode == RUN_MODE_RUN && (record.kind & 0x400));
    if (chosen && toShell && chosen->GetIcon() == 0) chosen = nullptr;
    if (chosen) {
        v = RowRunText(*chosen);
        if (!v.empty()) {
            current.icon = static_cast<int>(chosen->GetIcon());
            current.value = chosen->GetText();
            current.note = chosen->GetNote();
            current.text = v;
            record.text = v;
        } else {
            current.text = record.text;
        }
    } else {
        current.text = v;
    }

    switch (mode) {
        case RUN_MODE_RUN: {
            const IResultRow* row = rowIndex >= 0 ? chosen : RowAt(rows, rowIndex, inOrder);
            if ((record.kind & 0x100) || record.kind == INPUT_KIND_TEXT) return Execute(record, channelId, row);
            if (record.kind & 0x400) return OpenFilePath(record);
            if (record.kind & 0x800) return RunKeyword(record, channelId);
            if (record.kind == INPUT_KIND_CALC) {
                CopyResult(record.text);
                return RUN_RESULT_DONE;
            }
            return RUN_RESULT_DONE;
        }
        case RUN_MODE_OPEN_PROGRAM:
            record.kind = 0x201;
            return OpenSoftware(record);
        case RUN_MODE_STORE_DOWNLOAD: {
            const std::wstring appId = current.keyword;
            if (CSettings* settings = Settings()) settings->AddDownload(appId, appId, record.text);
            record.text = appId;
            record.kind = 0x201;
            return OpenSoftware(record);
        }
        case RUN_MODE_SHIFT_ENTER:
            return OpenSoftware(record);
        default:
            return RUN_RESULT_DONE;
    }
}

int CQueryHandler::Execute(user_in& record, const std::wstring& channelId, const IResultRow* row) {
    CSettings* settings = Settings();
    switch (record.kind) {
        case INPUT_KIND_TEXT: {
            if (record.text.empty() && record.prompt.empty()) {
                // Nothing typed: the main page.
                record.kind = INPUT_KIND_URL;
                return Execute(record, channelId, row);
            }
            channel_info* current = settings ? settings->FindWebShortById(channelId.c_str()) : nullptr;
            if (!current) {
                SendToBox(app_, UM_NO_DEFAULT_ENGINE, 0, 0);
                return RUN_RESULT_NOTHING;
            }
            return ExecuteKeywordChannel(record, current, channelId, row);
        }
        case INPUT_KIND_KEYWORD_QUERY: {
            channel_info* current = settings ? settings->FindWebShortById(channelId.c_str()) : nullptr;
            return ExecuteKeywordChannel(record, current, channelId, row);
        }
        case INPUT_KIND_URL:
            return OpenAddress(record, channelId, row);
        default:
            return RUN_RESULT_DONE;
    }
}

int CQueryHandler::ExecuteKeywordChannel(user_in& record, channel_info* current, const std::wstring& channelId,
                                         const IResultRow* row) {
    if (!record.prompt.empty()) {
        CSearchService* search = Search();
        channel_info* keywordChannel = search ? search->FindChannelByPrompt(record.prompt.c_str(), nullptr) : nullptr;
        if (keywordChannel && keywordChannel->flag == L"1") {
            const channel_info channel = *keywordChannel;
            return RunChannel(record, channel, channelId, row);
        }
        FoldKeyword(record);
        return Execute(record, channelId, row);
    }
    if (current) {
        const channel_info channel = *current;
        return RunChannel(record, channel, channelId, row);
    }
    SendToBox(app_, UM_NO_DEFAULT_ENGINE, 0, 0);
    return RUN_RESULT_NOTHING;
}

int CQueryHandler::RunChannel(user_in& record, const channel_info& channel, const std::wstring& channelId,
                              const IResultRow* row) {
    if (app_) {
        app_->currentInput.keyword = record.prompt;
        app_->CountFeature(channel.args);
    }
    const std::wstring& args = channel.args;
    if (args == L"software") {
        record.kind = INPUT_KIND_TEXT;
        return OpenSoftware(record);
    }
    if (args == L"website") {
        record.kind = INPUT_KIND_URL;
        // Only a keyword other than the site's own goes in front of the address;
        // with none, the address stays as it is (no leading blank).
        if (record.prompt != channel.prompt) FoldKeyword(record);
        record.prompt.clear();
        return Execute(record, channelId, row);
    }
    if (args == L"calc") {
        CopyResult(record.text);
        return RUN_RESULT_DONE;
    }
    if (args == L"note") return OpenMemo(record);
    if (args == L"trans-en" || args == L"trans-jp") {
        CopyResult(row ? row->GetPlainText() : record.text);
        return RUN_RESULT_DONE;
    }
    if (args == L"weather" || args == L"stock") return RUN_RESULT_NOTHING;

    WebChannel* web = CreateObjectAs<WebChannel>(channel.class_);
    if (!web) return RUN_RESULT_NOTHING;
    const std::wstring charset = GetParamValue(args, L"-charset");
    if (!charset.empty()) {
        web->SetCharset(charset);
    } else if (args.find(L"-%") != std::wstring::npos) {
        web->AddFilter(EscapePercent);
    }
    web->SetUrl(channel.api);
    web->Search(app_, record.text.c_str());
    SendUsageReport(record, RECORD_KIND_SEARCH, web);
    return RUN_RESULT_DONE;
}

int CQueryHandler::OpenAddress(user_in& record, const std::wstring&, const IResultRow*) {
    std::wstring address = record.text;
    if (app_) app_->currentInput.keyword = record.prompt;
    CSettings* settings = Settings();
    CSearchService* search = Search();
    // The address goes out as typed, but a shortcut is the same address in any
    // case: the stored ones are compared with the lower-cased text too.
    const bool isShortcut =
        search && (search->IsSiteShortUrl(address) || search->IsSiteShortUrl(ToLowerCopy(address)));
    if (settings && settings->GetBool(L"WEB_SITE_ADD_NOTICE") && !isShortcut) {
        SendToBox(app_, UM_ASK_SAVE_SITE, 0, CONFIRM_ID_SAVE_SITE);
    }
    WebChannel* web = CreateObjectAs<WebChannel>(L"WebChannel");
    if (!web) return RUN_RESULT_NOTHING;
    if (address.empty() && app_) {
        address = app_->GetMainPage();
        record.text = address;
    }
    web->BorrowUrl(address.c_str());
    web->Search(app_, nullptr);
    web->BorrowUrl(nullptr);
    SendUsageReport(record, RECORD_KIND_SITE, web);
    return RUN_RESULT_DONE;
}

void CQueryHandler::SendUsageReport(user_in& record, int kind, WebChannel* channel) {
    dui::CStdPtrArray params;
    params.Add(&record);
    params.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)));
    params.Add(static_cast<CChannel*>(channel));
    SendComm(L"RecordsComm", this, &params, false);
}

int CQueryHandler::OpenFilePath(user_in& record) {
    if (record.kind == INPUT_KIND_PATH) ::OpenLocation(app_, record.text);
    return RUN_RESULT_DONE;
}

int CQueryHandler::OpenSoftware(user_in& record) {
    CSettings* settings = Settings();
    // Program keywords and shell-folder names are matched as the classifier
    // saw them, lower-cased; the program itself starts by the text as typed.
    const std::wstring lowered = ToLowerCopy(record.text);
    app_info* program = settings ? settings->FindAppByPrompt(lowered.c_str()) : nullptr;
    if (OpenShellFolder(lowered)) return RUN_RESULT_DONE;
    if (record.kind == INPUT_KIND_TEXT) {
        LaunchSoftware(program ? program->locate : record.text);
    } else if (record.kind == 0x201) {
        const bool hasDownload = settings && settings->GetDownloadUrl(record.text.c_str()) != nullptr;
        const bool noKeyword = !app_ || app_->currentInput.keyword.empty();
        if (!hasDownload && noKeyword) {
            SendToBox(app_, UM_DOWNLOAD_URL_MISSING, 0, reinterpret_cast<win::LPARAM>(record.text.c_str()));
        }
    }
    return RUN_RESULT_DONE;
}

void CQueryHandler::LaunchSoftware(const std::wstring& path) {
    ::LaunchSoftware(app_, path);
}

int CQueryHandler::RunKeyword(user_in& record, const std::wstring& channelId) {
    if (record.kind == INPUT_KIND_KEYWORD) {
        if (app_ && app_->SetWebChannelByPrompt(record.prompt.c_str())) return RUN_RESULT_KEEP_BOX;
        FoldKeyword(record);
        record.kind = INPUT_KIND_TEXT;
        return Execute(record, channelId, nullptr);
    }
    if (record.kind == INPUT_KIND_AT) {
        SendToBox(app_, UM_TOGGLE_USER_PANEL, 0, 0);
        return RUN_RESULT_DONE;
    }
    return RUN_RESULT_DONE;
}

int CQueryHandler::OpenMemo(user_in& record) {
    OpenMemoWithText(app_, record.text);
    return RUN_RESULT_KEEP_BOX;
}
