#pragma once
// Text replacement and conversion for URL templates and encoded keywords.

#include <string>

// Replaces every occurrence of from by to, scanning on after each inserted text,
// so an inserted text is never replaced again. An empty from changes nothing.
std::wstring& ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// The keyword filter of channels whose args hold "-%": every "%" becomes "%25".
void EscapePercent(std::wstring& text);

// text converted to a code page by convert (which fails with an empty text), with
// "?" for each character the code page lacks: a strict conversion would drop the
// whole text for one emoji.
std::string ConvertMarkingMissing(const std::wstring& text, std::string (*convert)(const std::wstring&));
