#pragma once
// The application object as the settings store's host: path building, the
// logged-in user, the pushed main page, work for the UI thread and the
// "settings reloaded" broadcast.
#include "core/settings_host.h"

class CApp;

class CAppSettingsHost : public ISettingsHost {
public:
    explicit CAppSettingsHost(CApp* app) : app_(app) {}

    std::wstring BuildPath(const std::wstring& name) const override;
    std::wstring ExpandPlaceholders(const std::wstring& path) const override;
    std::wstring GetLoggedInUser() const override;
    void SetStaticMainPage(const std::wstring& page) override;
    void RunOnUiThread(std::function<void()> task) override;
    void NotifySettingsReloaded() override;

private:
    CApp* app_;
};

// The host of app, made on first use and kept for the rest of the process.
ISettingsHost* AppSettingsHost(CApp* app);
