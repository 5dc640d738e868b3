#pragma once
// Which base addresses requests to the maker's server may go to: https, or
// plain http only to a loopback address (a local test server).
#include <string>

bool IsAcceptedServerUrl(const std::wstring& url);
