#include "query/result_entry.h"

ResultEntry::ResultEntry(const std::wstring& text_, const std::wstring& value_, const std::wstring& note_,
                         std::uint32_t icon_)
    : text(text_), value(value_), note(note_), icon(icon_), firstFlag(0), secondFlag(1) {}

std::wstring RemoveRowMarkup(const std::wstring& text) {
    std::wstring plain;
    plain.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'{' && i + 1 < text.size() && text[i + 1] == L'{') {
            plain.push_back(c);
            i += 2;
            continue;
        }
        // Angle brackets are text: the rows draw no markup in them ("C++ <vector>").
        const size_t end = c == L'{' ? text.find(L'}', i + 1) : std::wstring::npos;
        if (end == std::wstring::npos) {
            // A bracket that no span closes is text (a file name, a web suggestion).
            plain.push_back(c);
            ++i;
        } else {
            i = end + 1;
        }
    }
    return plain;
}
