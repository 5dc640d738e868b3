// The maker's site pages that the windows open in the default browser: the
// address is the server's origin, the page's path and an optional query whose
// values are percent-encoded, so a user name or code can add neither query
// fields nor browser arguments.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CApp;

// Addresses longer than this are not opened.
constexpr size_t kMaxSitePageLength = 500;

// origin + path [+ "?" name=value&...]; empty when the result would be longer than
// kMaxSitePageLength or there is no origin.
std::wstring SitePageAddress(const std::wstring& origin, const wchar_t* path,
                             const std::vector<std::pair<std::wstring, std::wstring>>& query = {});
// The page of the app's server, opened with the default browser, the address as one
// argument; false when nothing was started.
bool OpenSitePage(CApp* app, const wchar_t* path,
                  const std::vector<std::pair<std::wstring, std::wstring>>& query = {});
