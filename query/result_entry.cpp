#include "query/result_entry.h"

ResultEntry::ResultEntry(const std::wstring& text_, const std::wstring& value_, const std::wstring& note_,
                         std::uint32_t icon_)
    : text(text_), value(value_), note(note_), icon(icon_), firstFlag(0), secondFlag(1) {}

std::wstring RemoveRowMarkup(const std::wstring& text) {
    std::wstring plain;
    plain.reserve(text.size());
    wchar_t closer = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (closer) {
            if (c == closer) closer = 0;
        } else if (c == L'{' && i + 1 < text.size() && text[i + 1] == L'{') {
            plain.push_back(c);
            ++i;
        } else if (c == L'{') {
            closer = L'}';
        } else if (c == L'<') {
            closer = L'>';
        } else {
            plain.push_back(c);
        }
    }
    return plain;
}

std::wstring EscapeRowMarkup(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out.push_back(c);
        if (c == L'{') out.push_back(c);
    }
    return out;
}
