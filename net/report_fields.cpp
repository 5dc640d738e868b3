#include "net/report_fields.h"

#include "core/app.h"
#include "core/log.h"
#include "core/string_utils.h"

std::string ReportTime() {
    char stamp[32] = {};
    FormatLocalTime(stamp, sizeof stamp);
    return stamp;
}

std::string ReportCircum(CApp* app) { return "KUV:" + WideToNarrow(app ? app->programVersion : L"0.8.1.1051"); }
