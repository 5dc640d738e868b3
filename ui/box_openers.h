// The windows that the box opens but that are built elsewhere: the tray menu, the
// settings window, the user panel, the feedback window, the item editor, the memo
// windows and the guide prompts. Each is reached through one small interface; the
// window's own code installs its opener when the program starts. Until then the
// default opener of each logs the request and opens nothing (its handle is null).
#pragma once

#include <memory>
#include <string>

#include "platform/win32/windows.h"

class CApp;
class CBoxWnd;

class ITrayMenuOpener {
public:
    virtual ~ITrayMenuOpener() = default;
    // Makes, places (at the cursor point) and shows the tray menu built from the menu
    // description; its handle, or null.
    virtual win::HWND Open(CBoxWnd* box, CApp* app, const std::wstring& description, win::POINT at) = 0;
};

class ISettingsOpener {
public:
    virtual ~ISettingsOpener() = default;
    // Makes and shows the settings window without focus; its handle, or null.
    virtual win::HWND Open(CBoxWnd* box, CApp* app) = 0;
    virtual void SelectTab(win::HWND settings, int tab) = 0;
};

class IUserPanelOpener {
public:
    virtual ~IUserPanelOpener() = default;
    // Makes, places and shows the user panel without focus; its handle, or null.
    virtual win::HWND Open(CBoxWnd* box, CApp* app) = 0;
    // Embeds the window chosen by flags (0x111 sign-in, 0x211 add window) over the panel's list.
    virtual void ShowEmbeddedWindow(win::HWND panel, int flags) = 0;
    // Shows the panel's list again, emptied and refilled (with the view code when not 0).
    virtual void ShowList(win::HWND panel, int flags) = 0;
};

class IFeedbackOpener {
public:
    virtual ~IFeedbackOpener() = default;
    virtual win::HWND Open(CBoxWnd* box, CApp* app) = 0;
};

class IItemEditorOpener {
public:
    virtual ~IItemEditorOpener() = default;
    // Opens the item editor to add address as a site short (the panel's when it is open).
    virtual win::HWND OpenSiteEditor(CBoxWnd* box, CApp* app, win::HWND panel, const std::wstring& address) = 0;
};

class IMemoOpener {
public:
    virtual ~IMemoOpener() = default;
    // Saves every memo window (the box's end and the end of the session).
    virtual void SaveAll(CApp* app) = 0;
};

class IGuideOpener {
public:
    virtual ~IGuideOpener() = default;
    // Shows the guide step whose FIRST_PROMPT bit is bit.
    virtual void ShowStep(CApp* app, int bit) = 0;
    // Closes the open guide windows.
    virtual void CloseAll(CApp* app, bool force) = 0;
    // The pointer entered (hot) or left the mode icon: the first prompt over it.
    virtual void HoverModeIcon(CApp* app, bool hot) = 0;
    // The box moved: the first prompt's windows follow it.
    virtual void FollowBox(CApp* app) = 0;
};

struct BoxOpeners {
    std::unique_ptr<ITrayMenuOpener> trayMenu;
    std::unique_ptr<ISettingsOpener> settings;
    std::unique_ptr<IUserPanelOpener> userPanel;
    std::unique_ptr<IFeedbackOpener> feedback;
    std::unique_ptr<IItemEditorOpener> itemEditor;
    std::unique_ptr<IMemoOpener> memos;
    std::unique_ptr<IGuideOpener> guide;
};

// The openers of this process; each starts as the logging default.
BoxOpeners& GetBoxOpeners();
// Puts the logging defaults back (tests that installed their own).
void ResetBoxOpeners();
