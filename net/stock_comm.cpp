// The stock quote service: one row per quote, prices coloured by their direction
// against the last close (red up and green down on the mainland, the other way
// round elsewhere).
#include <cstdio>
#include <memory>

#include <json/value.h>

#include "core/json_text.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/search_api_comm.h"
#include "net/service_answer.h"
#include "query/service_endpoints.h"

namespace {

enum class Market { Mainland, HongKong, Us };

constexpr wchar_t kRed[] = L"{c #FF5454}";
constexpr wchar_t kGreen[] = L"{c #00B700}";

// Formats in two passes: the first only measures. For 3.14159 it gives 4, so the buffer takes 5
// characters with the terminator, which the resize then cuts off, leaving "3.14".
std::wstring Fixed(double value, const char* format = "%.2f") {
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) return std::wstring();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(n));
    return std::wstring(text.begin(), text.end());
}

// Keeps the second column aligned: "12.34" gets three spaces, while text of 8 or more characters
// stays as it is.
std::wstring PadTo8(std::wstring text) {
    if (text.size() < 8) text.append(8 - text.size(), L' ');
    return text;
}

}  // namespace

void StockComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"stock api sending local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    const Json::Value root = ParseJsonText(body);
    if (!AnswerParses(!root.isNull(), line)) return;
    if (ServiceReportedError(root, *this)) return;
    // The endpoint the request went to decides the market; an address with neither ending counts
    // as Us.
    const Market market = EndsWith(host, kStockMainlandPath) ? Market::Mainland
                          : EndsWith(host, kStockHongKongPath) ? Market::HongKong
                                                                : Market::Us;
    // If either member is missing this is a null value, the loop does not run and an empty list is
    // sent.
    const Json::Value& quotes = AnswerMember(AnswerMember(root, "retData"), "stockinfo");
    auto rows = std::make_unique<ResultList>();
    for (Json::ArrayIndex i = 0; quotes.isArray() && i < quotes.size() && rows->size() < kServiceMaxRows; ++i) {
        const Json::Value& quote = quotes[i];
        const std::wstring date = AnswerText(quote, "date");
        // A quote without its date is no quote: the whole answer is dropped.
        if (date.empty()) return;
        const double close = AnswerNumber(quote, "closingPrice");
        auto colour = [&](double price) {
            // With a close of 10, a price of 10.5 is red on the mainland and green elsewhere.
            const bool red = market == Market::Mainland ? price > close : price < close;
            return std::wstring(red ? kRed : kGreen);
        };
        const double current = AnswerNumber(quote, "currentPrice");
        const double change = current - close;
        // A missing close reads as 0, so the division is guarded. Close 10 and current 10.5 give
        // 5.
        const double percent = close != 0 ? change * 100 / close : 0;
        // Member names are case-sensitive, and the mainland answer spells this one differently.
        const double open = AnswerNumber(quote, market == Market::Mainland ? "OpenningPrice" : "openningPrice");
        const double high = AnswerNumber(quote, "hPrice");
        const double low = AnswerNumber(quote, "lPrice");
        // Service text is escaped so that it cannot act as row markup; the colour tags added here
        // must stay unescaped.
        std::wstring text = EscapeRowMarkup(AnswerText(quote, "name")) + L"     " + L"更新时间: " +
                            EscapeRowMarkup((date.size() > 5 ? date.substr(5) : date) + L" " +
                                            AnswerText(quote, "time")) +
                            L"\n";
        // The plus sign is added by hand because the formatting writes only a minus.
        text += L"当前价: " + colour(current) + Fixed(current) + (change > 0 ? L" ↑ +" : L" ↓ ") + Fixed(change) +
                L" ( " + (percent > 0 ? L"+" : L"") + Fixed(percent, "%.2f%%") + L" ) " + L"{/c}\n";
        text += L"昨收价: " + PadTo8(Fixed(close)) + L"  " + L"今开价: " + colour(open) + Fixed(open) + L"{/c}\n";
        text += L"最高价: " + colour(high) + PadTo8(Fixed(high)) + L"{/c}  " + L"最低价: " + colour(low) + Fixed(low) +
                L"{/c}\n";
        text += L"成交量: " +
                EscapeRowMarkup(AnswerText(quote, market == Market::HongKong ? "dealnumber" : "totalNumber")) +
                L"股  ";
        // Must equal the number of line breaks put into the text: five, or six with the extra
        // market value line for Us.
        int lines = 5;
        if (market == Market::Us) {
            // The value is shown in units of ten thousand: 25000000 becomes 2500.00.
            text += L"市盈率: " + Fixed(AnswerNumber(quote, "pe")) + L"\n" + L"市值: " +
                    Fixed(AnswerNumber(quote, "marketValue") / 10000) + L"万美元\n";
            lines = 6;
        } else {
            text += L"\n";
        }
        ResultEntry row(text, L"", L"", 0);
        row.secondFlag = lines;
        rows->push_back(row);
    }
    // Ownership of the list passes to SendRows here; the early returns above free it instead.
    SendRows(UM_SEARCH_RESULTS, rows.release());
}
