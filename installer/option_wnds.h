#pragma once
// The windows of the installer's first stage: the ready bar with "开始安装",
// the choice panel (the stage's dispatcher), the path bar and the options menu.
#include <string>

#include "installer/xml_wnd.h"

class CInstallerPathBar;
class CInstallerTrayWnd;

class CInstallerChoiceWnd : public CXMLWnd {
public:
    CInstallerChoiceWnd() : CXMLWnd(L"101") {}

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;

    // Leaves the stage for the install, or reports a folder that does not exist.
    void StartInstall();
    void ShowPathBar();
    void BrowseInstallFolder();

    bool PathBarShown() const { return pathBarShown_; }
    CInstallerPathBar* PathBar() const { return pathBar_; }
    CInstallerTrayWnd* OptionsMenu() const { return menu_; }

    bool agree = true;
    bool openHelp = true;
    bool autostart = true;

private:
    bool LicenceAccepted() const;
    void OpenPage(const wchar_t* page);

    bool pathBarShown_ = false;
    CInstallerPathBar* pathBar_ = nullptr;
    CInstallerTrayWnd* menu_ = nullptr;
};

class CInstallerReadyBar : public CXMLWnd {
public:
    CInstallerReadyBar() : CXMLWnd(L"154") { SetClassName(L"ReadyBar"); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;

    void SetChoicePanel(CInstallerChoiceWnd* choice) { choice_ = choice; }
    CInstallerChoiceWnd* ChoicePanel() const { return choice_; }

private:
    CInstallerChoiceWnd* choice_ = nullptr;
};

class CInstallerPathBar : public CXMLWnd {
public:
    CInstallerPathBar() : CXMLWnd(L"154") { SetClassName(L"PathBar"); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;

    // Enables the path edit when the point (client coordinates) lies on it.
    void EnableEditAt(win::POINT pt);
    std::wstring FolderText();
    // The edit's text as the user typed it (or as it was shown to them).
    std::wstring TypedText();
    void SetFolderText(const std::wstring& folder);
};

class CInstallerTrayWnd : public CXMLWnd {
public:
    CInstallerTrayWnd() : CXMLWnd(L"158") { SetClassName(L"Tray"); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    bool IsCursorOverShadow();
    bool IsChecked(const wchar_t* name);

private:
    CInstallerChoiceWnd* Choice() const { return static_cast<CInstallerChoiceWnd*>(Partner()); }
};

// The Program Files folder of this system (Unicode throughout).
std::wstring DefaultInstallFolder();
// The maker's web pages: the licence, the help page, and the site's host alone.
std::wstring MakerPage(const wchar_t* path);
// Opens an address in the default browser.
void OpenInDefaultBrowser(const std::wstring& address);
