// The window operations the application core uses without linking the window layer.
// The search box implements IBoxWindow; the memo manager and the guide prompts are
// made through UiHooks, which the window layer fills in when the program starts. A
// hook that is not filled in is skipped.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/windows.h"

class CApp;
class CMemoManager;
class CGuidePrompt;
struct MemoRecord;

class IBoxWindow {
public:
    virtual ~IBoxWindow() = default;

    virtual win::HWND GetHWND() const = 0;
    // A notice (mode 1) or question (mode 2) owned by the box; confirming sends
    // UM_CONFIRM_OK with confirmId to the box.
    virtual void ShowConfirm(int confirmId, const std::wstring& caption, unsigned mode,
                             const std::wstring& text) = 0;
    // Frame colour index of BOX_BORDER_COLOR.
    virtual void SetBorderSkin(int index) = 0;
    // Keeps BOX_BORDERWIDTH and applies it when the edit exists.
    virtual void ApplyBorder(int width) = 0;
    // Window alpha 0..255 for the box and its shadow.
    virtual void ApplyTransparency(int alpha) = 0;
    // Sets the box up again from the settings (its InitWindow).
    virtual void InitWindow() = 0;
    virtual void ShowUserPanel(int flags, bool onlyIfOpen, bool noRefresh) = 0;
    // Removes the tray icon (NIM_DELETE with the box's icon data).
    virtual void RemoveTrayIcon() = 0;
    // Asks the window to close (posts WM_CLOSE).
    virtual void Close() = 0;
    // Writes the window rectangle into BOX_SIZE_TOP/LEFT/WIDTH/HEIGHT.
    virtual void SaveRect() = 0;
};

struct UiHooks {
    // A new memo manager bound to the app; start-up then restores the stored memos.
    std::function<CMemoManager*(CApp*)> makeMemoManager;
    // Restores the memo window of one stored memo (start-up reads them all in one pass).
    std::function<void(CApp*, const MemoRecord&)> restoreMemo;
    // Tells the memo manager how many memos were restored.
    std::function<void(CMemoManager*, int count)> setMemoCount;
    // A new guide prompt bound to the app and to the user panel's window.
    std::function<CGuidePrompt*(CApp*, win::HWND userPanel)> makeGuidePrompt;
    // Frees a guide prompt made by makeGuidePrompt (the application object's end).
    std::function<void(CGuidePrompt*)> destroyGuidePrompt;
    // Saves every memo window (the box's end and WM_QUERYENDSESSION).
    std::function<void(CApp*)> saveMemoWindows;
};

// The hooks of this process.
UiHooks& GetUiHooks();
