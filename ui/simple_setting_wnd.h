// CSimpleSettingWnd: the add and modify form of one settings item (a web channel,
// a site shortcut or a program), of class "SimpleSettingWnd", layout "139". It runs
// embedded in the user panel or on its own (the box keeps a typed address).
#pragma once

#include <map>
#include <string>

#include "ui/base_shadow_wnd.h"
#include "ui/form_keys.h"

class CApp;
class CUserSettingsWnd;

class CSimpleSettingWnd : public CBaseShadowWnd {
public:
    CSimpleSettingWnd(CUserSettingsWnd* panel, int kind, CApp* app);

    const wchar_t* GetWindowClassName() const override { return L"SimpleSettingWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    void SetHost(dui::CControlUI* host) { host_ = host; }
    void SetAction(int action) { action_ = static_cast<unsigned short>(action); }
    int GetAction() const { return action_; }
    void SetItemId(const std::wstring& id) { itemId_ = id; }
    void SetName(const std::wstring& name);
    void SetPrompt(const std::wstring& prompt);
    void SetAddress(const std::wstring& address);
    void SetAbstract(const std::wstring& abstract);
    void SetImage(const std::wstring& image);
    void ShowNote(const std::wstring& text);
    bool Save();
    win::RECT GetEmbedRect() const;

private:
    ~CSimpleSettingWnd() override = default;

    std::wstring FieldText(const wchar_t* name);
    // A press on the prompt's box outside its field (the heading above it, the frame
    // around it) puts the keyboard in the field, as a press on the field does.
    void FocusPromptFromItsBox(win::LPARAM point);
    std::map<std::wstring, std::wstring> FieldTexts();
    void Finish(bool refill);
    // The user panel while it is still open: the box's standalone form can outlive it.
    CUserSettingsWnd* Panel() const;

    std::wstring layout_ = L"139";
    win::HWND panel_ = nullptr;
    int kind_;
    CApp* app_;
    std::wstring itemId_;
    unsigned short action_ = 0;
    dui::CControlUI* host_ = nullptr;
    std::map<std::wstring, std::wstring> placeholders_;
    win::HBRUSH brush_ = nullptr;
    CFormKeys keys_;
    // The fields when the note was shown: it holds until one of them changes.
    std::map<std::wstring, std::wstring> noted_;
};
