#pragma once
// The text, caret and selection of an edit field and the editing steps that
// keys make on them. Positions are character indexes; the selection runs from
// the anchor to the caret.
#include <string>

namespace dui {

// What a field for a folder or file path takes: as long as a path can be (the
// system's 4096 bytes with the end), each character taking at least one byte.
constexpr size_t kPathMaxChar = 4095;

class CTextBuffer {
public:
    const std::wstring& Text() const { return text_; }
    void SetText(const std::wstring& text);  // caret to the end, nothing selected
    size_t Caret() const { return caret_; }
    size_t Anchor() const { return anchor_; }
    size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // start < 0 clears the selection (caret at the end); end < 0 or beyond the text means its end.
    void SetSel(long start, long end);
    void SelectAll();

    void SetMaxChar(size_t max) { maxChar_ = max; }
    size_t MaxChar() const { return maxChar_; }
    void SetNumberOnly(bool on) { numberOnly_ = on; }
    bool NumberOnly() const { return numberOnly_; }
    void SetMultiLine(bool on) { multiLine_ = on; }

    // Each returns true when the text changed.
    bool Insert(const std::wstring& text);  // replaces the selection; filtered by the rules
    // A pasted text: a one-line field takes its first line. A number-only field takes it
    // whole when the whole is a number (a sign allowed, so that a form can judge "-5"),
    // else not at all; a number that does not fit is not cut short either.
    bool Paste(const std::wstring& text);
    bool Backspace();
    bool Delete();
    // Caret moves; extend keeps the anchor (Shift).
    void MoveLeft(bool extend);
    void MoveRight(bool extend);
    void MoveHome(bool extend);
    void MoveEnd(bool extend);
    void MoveTo(size_t pos, bool extend);
    std::wstring SelectedText() const { return text_.substr(SelStart(), SelEnd() - SelStart()); }

private:
    bool EraseSelection();

    std::wstring text_;
    size_t caret_ = 0, anchor_ = 0;
    size_t maxChar_ = 255;
    bool numberOnly_ = false;
    bool multiLine_ = false;
};

}  // namespace dui
