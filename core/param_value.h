#pragma once
// Parameters of a channel's argument text, written as name, "=" and value, such
// as "-charset=gbk" in "-% -charset=gbk".

#include <string>

// The value of the parameter called name: the text after its "=" up to the next
// blank (U+0020) or the end, at most 259 characters (a longer value is cut).
// A parameter counts where it starts the text or follows a blank, so an earlier
// parameter that merely begins with the same character does not hide it. Empty
// when no such parameter is there or its value is empty.
std::wstring GetParamValue(const std::wstring& text, const std::wstring& name);
