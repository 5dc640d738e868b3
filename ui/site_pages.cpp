/*
 * Builds the address of a page on the server and opens it in the default browser, or through the
 * system's own choice when no browser is known. Any failure ends in an empty address or false.
 */
#include "ui/site_pages.h"

#include "core/app.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/win32/shell.h"
#include "query/url_encode.h"

std::wstring SitePageAddress(const std::wstring& origin, const wchar_t* path,
                             const std::vector<std::pair<std::wstring, std::wstring>>& query) {
    if (origin.empty() || path == nullptr) return std::wstring();
    std::wstring address = origin;
    while (!address.empty() && address.back() == L'/') address.pop_back();
    address += path;
    for (size_t i = 0; i < query.size(); ++i) {
        address += i == 0 ? L'?' : L'&';
        // Only values are encoded, as UTF-8 bytes; names go in as given. Two pairs a=1 and b=2
        // give "?a=1&b=2".
        address += query[i].first + L'=' + Utf8ToWide(UrlEncode(WideToUtf8(query[i].second)));
    }
    // Refused whole rather than cut, as a shortened address could name something else.
    if (address.size() > kMaxSitePageLength) return std::wstring();
    return address;
}

bool OpenSitePage(CApp* app, const wchar_t* path, const std::vector<std::pair<std::wstring, std::wstring>>& query) {
    if (app == nullptr || app->settings == nullptr) return false;
    const std::wstring address = SitePageAddress(app->settings->serverBaseUrl, path, query);
    if (address.empty()) {
        LogError((std::wstring(L"Site page address too long or without server: ") + path).c_str());
        return false;
    }
    const std::wstring browser = app->GetDefaultBrowser();
    // Quoted, so the browser takes the whole address as one argument.
    const std::wstring parameters = L"\"" + address + L"\"";
    const auto result = reinterpret_cast<std::intptr_t>(
        win::ShellExecuteW(nullptr, L"open", browser.empty() ? address.c_str() : browser.c_str(),
                           browser.empty() ? nullptr : parameters.c_str(), nullptr, win::SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; lower ones are error codes.
    return result > 32;
}
