// The weather service: the weather of a city with its air quality and a forecast,
// one rich-text row per answer item.
#include <atomic>
#include <cstdint>
#include <memory>

#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/search_api_comm.h"
#include "net/service_answer.h"
#include "net/text_wrap.h"
#include "platform/win32/clock.h"
#include "platform/win32/windows.h"

namespace {

// Forecast days shown of one item; the service sends three to seven.
constexpr Json::ArrayIndex kMaxDays = 10;
// After a lookup of the public address found none, the weather without a city is
// not asked (and the lookup, which may wait 5 s, not made) for this long.
constexpr std::int64_t kAddressRetrySeconds = 60;
std::atomic<std::int64_t> addressMissingSince{0};

// "2015-03-08" without the year and its dash; a date without a year stays whole.
std::wstring DayOfDate(const std::wstring& date) { return date.size() > 5 ? date.substr(5) : date; }

}  // namespace

std::string WeatherComm::PrepareData(const std::string& data) {
    // No city: the weather where the machine is, found by its public address.
    // The lookup waits for an answer, so it is made here and not while typing.
    if (!app || templateText.find(L"cityip=") == std::wstring::npos) return data;
    const std::int64_t now = win::_time64(nullptr);
    const std::int64_t missing = addressMissingSince.load();
    if (missing != 0 && now - missing < kAddressRetrySeconds) return std::string();
    std::vector<std::wstring> args = arguments;
    if (args.empty()) args.emplace_back();
    args[0] = app->GetPublicAddress();
    if (args[0].empty()) {
        addressMissingSince = now;
        LogWarn(L"Weather not asked: the public address is not known");
        return std::string();
    }
    addressMissingSince = 0;
    return FillTemplate(templateText, args);
}

void WeatherComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Weather api sending local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    const Json::Value root = ParseJsonText(body);
    if (!AnswerParses(!root.isNull(), line)) return;
    if (ServiceReportedError(root, *this)) return;
    win::RECT box{};
    if (app && app->GetMainHwnd()) win::GetWindowRect(app->GetMainHwnd(), &box);
    auto rows = std::make_unique<ResultList>();
    const Json::Value* items = nullptr;
    if (root.isObject() && !root.getMemberNames().empty()) items = JsonFindMember(root, root.getMemberNames()[0].c_str());
    for (Json::ArrayIndex i = 0; items && items->isArray() && i < items->size() && rows->size() < kServiceMaxRows;
         ++i) {
        const Json::Value& item = (*items)[i];
        const std::wstring status = AnswerText(item, "status");
        if (status == L"unknown city" || status == L"invalid key") continue;
        const Json::Value& basic = AnswerMember(item, "basic");
        std::wstring text = L"城市: " + AnswerText(basic, "city") + L"  " + L"时间: " +
                            AnswerText(AnswerMember(basic, "update"), "loc") + L"\n";
        const Json::Value& aqi = AnswerMember(item, "aqi");
        if (!JsonIsEmpty(aqi)) {
            const Json::Value& city = AnswerMember(aqi, "city");
            text += L"PM2.5: " + AnswerText(city, "pm25") + L"  " + L"空气质量: " + AnswerText(city, "qlty") + L"  ";
        }
        const Json::Value& forecast = AnswerMember(item, "daily_forecast");
        Json::ArrayIndex days = 0;
        if (forecast.isArray() && !forecast.empty()) {
            text += L"\n近日天气:\n";
            for (; days < forecast.size() && days < kMaxDays; ++days) {
                const Json::Value& day = forecast[days];
                const Json::Value& cond = AnswerMember(day, "cond");
                const std::wstring daytime = AnswerText(cond, "txt_d");
                const std::wstring night = AnswerText(cond, "txt_n");
                text += DayOfDate(AnswerText(day, "date")) + L"  " + daytime;
                if (night != daytime) text += L"转" + night;
                const Json::Value& tmp = AnswerMember(day, "tmp");
                const Json::Value& wind = AnswerMember(day, "wind");
                text += L"  温度:" + AnswerText(tmp, "min") + L"~" + AnswerText(tmp, "max") + L"  风力:" +
                        AnswerText(wind, "sc") + L" " + AnswerText(wind, "dir") + L"\n";
            }
        }
        WrapOptions options;
        options.newline = true;
        std::wstring wrapped;
        const int added = WrapTextToWidth(app, wrapped, text, box, 16, options);
        ResultEntry row(EscapeRowMarkup(wrapped), L"", L"", 0);
        row.secondFlag = added + (days > 0 ? 3 + static_cast<int>(days) : 1);
        rows->push_back(row);
    }
    SendRows(UM_SEARCH_RESULTS, rows.release());
}
