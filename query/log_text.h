#pragma once
// Log lines of the query layer are formatted into 500 characters.

#include <string>

inline std::wstring FormatLogText(std::wstring line) {
    if (line.size() > 499) line.resize(499);
    return line;
}
