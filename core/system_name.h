// The Windows product name sent as the "system" field of the reports.
#pragma once

#include <string>

// The product name chosen by the version numbers, directly followed by the
// service-pack text; empty when the version cannot be read.
std::wstring GetOsName();
