#pragma once
// The download behind the settings store's pushed-image fetch.
#include "core/settings_host.h"

class CApp;

class DownloadIconFetcher : public IIconFetcher {
public:
    explicit DownloadIconFetcher(CApp* app) : app_(app) {}
    bool Fetch(const std::wstring& url, const std::wstring& folder, int waitMs) override;

private:
    CApp* app_;
};
