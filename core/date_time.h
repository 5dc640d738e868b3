// Reads "year-month-day hour:minute:second" into a broken-down time.
#pragma once

#include <ctime>

// Nothing when text or out is null. Numbers the text does not supply count as 0;
// tm_isdst becomes 0 and the other fields stay as they were.
void ParseDateTime(const wchar_t* text, std::tm* out);
