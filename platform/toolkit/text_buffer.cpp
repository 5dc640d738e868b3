/*
 * Edits a string through a caret and an anchor, both kept within the length of the text. Typed and
 * pasted text ends up in Insert, which filters it, cuts it to the limit and puts it in place of
 * the selection. Backspace and Delete remove the selection if there is one and a single character
 * otherwise. The arrow, Home and End moves work out a position and leave the clamping to MoveTo.
 */
#include "platform/toolkit/text_buffer.h"

#include <algorithm>

namespace dui {

void CTextBuffer::SetText(const std::wstring& text) {
    text_ = text;
    caret_ = anchor_ = text_.size();
}

void CTextBuffer::SetSel(long start, long end) {
    size_t n = text_.size();
    if (start < 0) {
        caret_ = anchor_ = n;
        return;
    }
    // The order of the two ends is kept: in a text of 8, SetSel(5, 2) puts the anchor at 5 and the
    // caret before it at 2.
    size_t s = std::min(static_cast<size_t>(start), n);
    size_t e = (end < 0 || static_cast<size_t>(end) > n) ? n : static_cast<size_t>(end);
    anchor_ = s;
    caret_ = e;
}

void CTextBuffer::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

bool CTextBuffer::EraseSelection() {
    if (!HasSelection()) return false;
    size_t s = SelStart();
    text_.erase(s, SelEnd() - s);
    caret_ = anchor_ = s;
    return true;
}

bool CTextBuffer::Insert(const std::wstring& text) {
    std::wstring add;
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n' && !multiLine_) continue;
        if (c != L'\n' && (c < 0x20 || c == 0x7F)) continue;
        if (numberOnly_ && (c < L'0' || c > L'9')) continue;
        add += c;
    }
    // The length once the selection is gone: with 10 characters, 4 of them selected, and a limit
    // of 8, 6 remain and the first 2 new ones fit.
    size_t after = text_.size() - (SelEnd() - SelStart());
    if (maxChar_ > 0 && after + add.size() > maxChar_) add.resize(maxChar_ > after ? maxChar_ - after : 0);
    // Checked before erasing, so input that is filtered away entirely leaves the selection as it
    // was.
    if (add.empty()) return false;
    EraseSelection();
    text_.insert(caret_, add);
    caret_ += add.size();
    anchor_ = caret_;
    return true;
}

bool CTextBuffer::Paste(const std::wstring& text) {
    std::wstring t = text;
    if (!multiLine_) t = t.substr(0, t.find_first_of(L"\r\n"));
    if (!numberOnly_) return Insert(t);
    size_t first = t.find_first_not_of(L" \t"), last = t.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    t = t.substr(first, last - first + 1);
    size_t digits = (t[0] == L'-' || t[0] == L'+') ? 1 : 0;
    if (digits == t.size()) return false;
    for (size_t i = digits; i < t.size(); ++i)
        if (t[i] < L'0' || t[i] > L'9') return false;
    size_t after = text_.size() - (SelEnd() - SelStart());
    // Refused here because Insert would shorten the number to fit.
    if (maxChar_ > 0 && after + t.size() > maxChar_) return false;
    // The digit filter in Insert would drop a leading sign, so it is off for this one call; the
    // text has been checked above.
    numberOnly_ = false;
    bool changed = Insert(t);
    numberOnly_ = true;
    return changed;
}

bool CTextBuffer::Backspace() {
    if (EraseSelection()) return true;
    if (caret_ == 0) return false;
    text_.erase(caret_ - 1, 1);
    anchor_ = --caret_;
    return true;
}

bool CTextBuffer::Delete() {
    if (EraseSelection()) return true;
    if (caret_ >= text_.size()) return false;
    text_.erase(caret_, 1);
    return true;
}

void CTextBuffer::MoveTo(size_t pos, bool extend) {
    caret_ = std::min(pos, text_.size());
    if (!extend) anchor_ = caret_;
}

void CTextBuffer::MoveLeft(bool extend) {
    if (!extend && HasSelection()) {
        MoveTo(SelStart(), false);
        return;
    }
    MoveTo(caret_ > 0 ? caret_ - 1 : 0, extend);
}

void CTextBuffer::MoveRight(bool extend) {
    if (!extend && HasSelection()) {
        MoveTo(SelEnd(), false);
        return;
    }
    MoveTo(caret_ + 1, extend);
}

void CTextBuffer::MoveHome(bool extend) {
    size_t pos = 0;
    if (multiLine_) {
        // The search starts one before the caret, so that a caret standing right before a newline
        // finds the start of its own line. Caret 0 is kept apart because caret_ - 1 would wrap
        // around.
        size_t nl = caret_ > 0 ? text_.rfind(L'\n', caret_ - 1) : std::wstring::npos;
        pos = nl == std::wstring::npos ? 0 : nl + 1;
    }
    MoveTo(pos, extend);
}

void CTextBuffer::MoveEnd(bool extend) {
    size_t pos = text_.size();
    if (multiLine_) {
        size_t nl = text_.find(L'\n', caret_);
        pos = nl == std::wstring::npos ? text_.size() : nl;
    }
    MoveTo(pos, extend);
}

}  // namespace dui
