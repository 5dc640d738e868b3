#include "query/shell_arguments.h"

std::wstring QuoteShellArgument(const std::wstring& text) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled, and the quote is escaped.
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}
