#pragma once
// Which base addresses requests to the maker's server may go to: https, or
// plain http only to a loopback address (a local test server).
#include <string>

// The built-in address of the maker's server, request path included.
extern const wchar_t* const kMakerServerBaseUrl;

bool IsLoopbackHttpUrl(const std::wstring& url);
bool IsAcceptedServerUrl(const std::wstring& url);
