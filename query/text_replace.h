#pragma once
// Text replacement for URL templates and encoded keywords.

#include <string>

// Replaces every occurrence of from by to, scanning on after each inserted text,
// so an inserted text is never replaced again. An empty from changes nothing.
std::wstring& ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// The keyword filter of channels whose args hold "-%": every "%" becomes "%25".
void EscapePercent(std::wstring& text);

