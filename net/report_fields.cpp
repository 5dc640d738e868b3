/*
 * Makes the time and version fields of reports; without app the version field is just "KUV:".
 */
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
