#pragma once
// Fields that many reports to the maker's server share, as narrow text in the
// ANSI code page (the JSON text of a request is in it until the envelope).
#include <string>

#include "core/string_utils.h"

class CApp;

// Local time "YYYY-mm-dd HH:MM:SS".
std::string ReportTime();
// The edition code and the program version: "KUV:0.8.1.1051".
std::string ReportCircum(CApp* app);
