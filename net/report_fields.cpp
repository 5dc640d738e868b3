#include "net/report_fields.h"

#include "core/app.h"
#include "core/log.h"
#include "core/string_utils.h"

std::string ReportTime() {
    char stamp[32] = {};
    FormatLocalTime(stamp, sizeof stamp);
    return stamp;
}

std::string ReportCircum(CApp* app) { return "KUV:" + (app ? WideToNarrow(app->programVersion) : std::string()); }

std::string NarrowMarkingMissing(const std::wstring& text, std::string (*convert)(const std::wstring&)) {
    std::string whole = convert(text);
    if (!whole.empty() || text.empty()) return whole;
    std::string out;
    for (wchar_t c : text) {
        std::string one = convert(std::wstring(1, c));
        out += one.empty() ? std::string("?") : one;
    }
    return out;
}
