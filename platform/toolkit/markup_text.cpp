/*
 * Turns brace markup into plain text and attribute spans in one pass from left to right. A stack
 * of states holds the attributes in force: an opening tag pushes an altered copy of the top state,
 * a closing tag cuts the stack back. Before either change, the text gathered since the last one is
 * recorded under the old attributes, so spans come out in text order and never overlap. Text
 * outside tags gets no span.
 */
#include "platform/toolkit/markup_text.h"

#include <algorithm>
#include <cwchar>

#include "platform/toolkit/canvas.h"
#include "platform/toolkit/colour.h"

namespace dui {
namespace {

// However large N is, one {x N} adds at most (4096 + 3) / 4 = 1024 blanks.
constexpr long kMaxSpacePixels = 4096;

struct State {
    MarkupSpan attrs;
    wchar_t tag = 0;
};

std::wstring Trim(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == L' ') ++a;
    while (b > a && s[b - 1] == L' ') --b;
    return s.substr(a, b - a);
}

}  // namespace

MarkupText ParseMarkup(const std::wstring& text) {
    MarkupText out;
    // The bottom state has tag 0 and plain attributes. The closing loop stops at index 1, so it is
    // never removed and stack.back() is valid throughout.
    std::vector<State> stack(1);
    size_t spanStart = 0;
    // spanStart moves on even when no span is stored, which keeps unstyled text out of the next
    // one: "a{b}c{/b}" gives plain "ac" and one bold span from 1 to 2.
    auto flush = [&] {
        const MarkupSpan& a = stack.back().attrs;
        if (out.plain.size() > spanStart && stack.size() > 1) {
            MarkupSpan s = a;
            s.start = spanStart;
            s.end = out.plain.size();
            out.spans.push_back(s);
        }
        spanStart = out.plain.size();
    };
    size_t i = 0;
    while (i < text.size()) {
        wchar_t c = text[i];
        if (c == L'{' && i + 1 < text.size() && text[i + 1] == L'{') {
            out.plain += L'{';
            i += 2;
            continue;
        }
        if (c != L'{') {
            out.plain += c;
            ++i;
            continue;
        }
        // Without a closing brace the rest of the text is taken as it stands, brace included.
        size_t close = text.find(L'}', i + 1);
        if (close == std::wstring::npos) {
            out.plain += text.substr(i);
            break;
        }
        std::wstring body = text.substr(i + 1, close - i - 1);
        bool closing = !body.empty() && body[0] == L'/';
        std::wstring name = closing ? body.substr(1) : body;
        wchar_t tag = name.empty() ? 0 : name[0];
        std::wstring arg = name.size() > 1 ? Trim(name.substr(1)) : std::wstring();
        bool known = tag == L'b' || tag == L'i' || tag == L'u' || tag == L'c' || tag == L'f' ||
                     tag == L'a' || tag == L'l' || tag == L'n' || tag == L'x' || tag == L'p' ||
                     tag == L's';
        // A tag is one letter, alone or followed by a blank. "{bold}" stays as text, since its
        // second character is "o", and so does "{}", whose tag is 0.
        if (!known || (name.size() > 1 && name[1] != L' ')) {
            out.plain += text.substr(i, close - i + 1);
            i = close + 1;
            continue;
        }
        i = close + 1;
        if (closing) {
            // Close the innermost open tag of that kind and everything above it.
            for (size_t k = stack.size(); k-- > 1;) {
                // For "{b}{i}x{/b}" the match is at index 1: x is stored as bold and italic, then
                // both states go. A later "{/i}" finds no match and leaves nothing in the text.
                if (stack[k].tag == tag) {
                    flush();
                    stack.resize(k);
                    break;
                }
            }
            continue;
        }
        if (tag == L'n') {
            out.plain += L'\n';
            continue;
        }
        if (tag == L'x') {
            long n = std::wcstol(arg.c_str(), nullptr, 10);
            // The text may come from outside: no gap wider than any screen.
            n = std::min(std::max(n, 0L), kMaxSpacePixels);
            // Space of roughly n pixels: a blank is about a quarter em at the usual sizes.
            out.plain.append(static_cast<size_t>((n + 3) / 4), L' ');
            continue;
        }
        // Breaks the line only where one has begun, so at the start of the text or after a line
        // break it adds nothing.
        if (tag == L'p') {
            if (!out.plain.empty() && out.plain.back() != L'\n') out.plain += L'\n';
            continue;
        }
        flush();
        State st;
        st.attrs = stack.back().attrs;
        st.tag = tag;
        switch (tag) {
            case L'b': st.attrs.bold = true; break;
            case L'i': st.attrs.italic = true; break;
            case L'u': st.attrs.underline = true; break;
            case L'a':
            case L'l': st.attrs.link = true; st.attrs.underline = true; break;
            case L's': break;
            case L'c': {
                uint32_t colour = 0;
                // A colour that cannot be read leaves the outer one in force, but the state is
                // still pushed so that "{/c}" has its partner.
                if (ParseColour(arg, &colour)) {
                    st.attrs.hasColour = true;
                    st.attrs.colour = colour;
                }
                break;
            }
            case L'f': {
                // "{f 3}" picks a window font; "{f 微软雅黑 14}" names one.
                size_t sp = arg.rfind(L' ');
                wchar_t* end = nullptr;
                long n = std::wcstol(arg.c_str(), &end, 10);
                if (!arg.empty() && end && *end == 0) {
                    st.attrs.fontIndex = static_cast<int>(n);
                    st.attrs.fontName.clear();
                } else if (sp != std::wstring::npos) {
                    // The last blank divides name from size, so a name may itself contain blanks.
                    st.attrs.fontName = Trim(arg.substr(0, sp));
                    long size = std::wcstol(arg.c_str() + sp + 1, nullptr, 10);
                    // Not a size of its own (0: the control's) unless it is one a text can be drawn in.
                    st.attrs.fontSize = size > 0 ? static_cast<int>(std::min(size, static_cast<long>(kMaxFontSize))) : 0;
                    st.attrs.fontIndex = -1;
                } else if (!arg.empty()) {
                    st.attrs.fontName = arg;
                    st.attrs.fontIndex = -1;
                }
                break;
            }
            default: break;
        }
        stack.push_back(st);
    }
    // Tags left open last to the end of the text.
    flush();
    return out;
}

}  // namespace dui
