/*
 * Holds the one set of openers through which the box reaches its other windows. The defaults
 * mostly log the request and return a null handle, which the box takes as "not opened"; the memo
 * opener calls a hook instead. GetBoxOpeners hands out the set by reference, so a single opener
 * can be replaced in place.
 */
#include "ui/box_openers.h"

#include "core/log.h"
#include "core/ui_hooks.h"

namespace {

void NotBuilt(const std::wstring& what) { LogInfo((L"Not built yet: " + what).c_str()); }

class LoggingTrayMenu : public ITrayMenuOpener {
public:
    win::HWND Open(CBoxWnd*, CApp*, const std::wstring& description, win::POINT) override {
        NotBuilt(L"tray menu " + description);
        return nullptr;
    }
};

class LoggingSettings : public ISettingsOpener {
public:
    win::HWND Open(CBoxWnd*, CApp*) override {
        NotBuilt(L"settings window");
        return nullptr;
    }
    // Not reached after a failed opening, since ShowSettings returns on the null handle.
    void SelectTab(win::HWND, int) override {}
};

class LoggingUserPanel : public IUserPanelOpener {
public:
    win::HWND Open(CBoxWnd*, CApp*) override {
        NotBuilt(L"user panel");
        return nullptr;
    }
    void ShowEmbeddedWindow(win::HWND, int) override {}
    void ShowList(win::HWND, int) override {}
};

class LoggingFeedback : public IFeedbackOpener {
public:
    win::HWND Open(CBoxWnd*, CApp*) override {
        NotBuilt(L"feedback window");
        return nullptr;
    }
};

class LoggingItemEditor : public IItemEditorOpener {
public:
    win::HWND OpenSiteEditor(CBoxWnd*, CApp*, win::HWND, const std::wstring& address) override {
        NotBuilt(L"item editor for " + address);
        return nullptr;
    }
};

// The memo windows save themselves through the hook their layer fills in.
class HookMemos : public IMemoOpener {
public:
    void SaveAll(CApp* app) override {
        // The hook may be unset. It can run twice, at the session's end and again when the box is
        // destroyed.
        if (app != nullptr && GetUiHooks().saveMemoWindows) GetUiHooks().saveMemoWindows(app);
    }
};

class LoggingGuide : public IGuideOpener {
public:
    void ShowStep(CApp*, int bit) override { NotBuilt(L"guide step " + std::to_wstring(bit)); }
    void CloseAll(CApp*, bool) override {}
    void HoverModeIcon(CApp*, bool) override {}
    void FollowBox(CApp*) override {}
};

BoxOpeners MakeDefaults() {
    BoxOpeners o;
    o.trayMenu = std::make_unique<LoggingTrayMenu>();
    o.settings = std::make_unique<LoggingSettings>();
    o.userPanel = std::make_unique<LoggingUserPanel>();
    o.feedback = std::make_unique<LoggingFeedback>();
    o.itemEditor = std::make_unique<LoggingItemEditor>();
    o.memos = std::make_unique<HookMemos>();
    o.guide = std::make_unique<LoggingGuide>();
    return o;
}

}  // namespace

BoxOpeners& GetBoxOpeners() {
    // Built on the first call, so no other static object's order of construction matters.
    static BoxOpeners openers = MakeDefaults();
    return openers;
}

// Replaces every opener, so a reference to an old one must not be used afterwards.
void ResetBoxOpeners() { GetBoxOpeners() = MakeDefaults(); }
