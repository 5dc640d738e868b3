/*
 * Scans six numbers and shifts them to the ranges of tm: 2024-03-05 gives tm_year 124 and tm_mon
 * 2.
 */
#include "core/date_time.h"

#include <cwchar>

void ParseDateTime(const wchar_t* text, std::tm* out) {
    if (!text || !out) return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Scanning stops at the first mismatch, leaving later numbers 0.
    std::swscanf(text, L"%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_hour = hour;
    out->tm_min = minute;
    out->tm_sec = second;
    out->tm_isdst = 0;
}
