/*
 * Builds one result row from a layout and fills it from an entry. Build comes first, as it finds
 * the labels that Fill writes to; a label the layout lacks stays null and is skipped. The object
 * keeps the entry's texts beside the controls and owns its icon copy.
 */
#include "ui/result_item.h"

#include "core/log.h"
#include "platform/toolkit/dialog_builder.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/gdi.h"

namespace {

const wchar_t kRowLayout[] = L"142";

dui::CLabelUI* FindLabel(dui::CPaintManagerUI* manager, dui::CControlUI* root, const wchar_t* name) {
    dui::CControlUI* c = manager->FindSubControlByName(root, name);
    return c ? static_cast<dui::CLabelUI*>(c->GetInterface(L"Label")) : nullptr;
}

}  // namespace

CResultItem::~CResultItem() {
    if (icon_ != 0) win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(icon_)));
    // A row with a parent is left to that parent. The life token is tested before GetParent,
    // because the control may already have been deleted elsewhere and the pointer would then
    // dangle.
    if (control_ != nullptr && !controlLife_.expired() && control_->GetParent() == nullptr) delete control_;
}

bool CResultItem::Build(dui::CPaintManagerUI* manager) {
    manager_ = manager;
    dui::CDialogBuilder builder;
    control_ = builder.Create(kRowLayout, L"xml", nullptr, manager, nullptr);
    if (control_ == nullptr) {
        LogError((L"Cannot build the result row: " + builder.GetLastErrorMessage()).c_str());
        return false;
    }
    controlLife_ = control_->GetLifeToken();
    headPicLbl_ = FindLabel(manager, control_, L"headPicLbl");
    itemLbl_ = FindLabel(manager, control_, L"itemLbl");
    affLbl_ = FindLabel(manager, control_, L"affLbl");
    mainPicLbl_ = FindLabel(manager, control_, L"mainPicLbl");
    value_.clear();
    lineCount_ = 1;
    return true;
}

void CResultItem::Fill(const ResultEntry& entry) {
    text_ = entry.text;
    note_ = entry.note;
    if (itemLbl_ != nullptr) {
        itemLbl_->SetText(entry.text);
        if (entry.firstFlag != 0) itemLbl_->SetAttribute(L"textcolor", L"#ff7A77C8");
    }
    if (affLbl_ != nullptr) affLbl_->SetText(entry.note);
    if (entry.icon != 0) {
        // The row holds a copy of its own: the producer's row list keeps its icon.
        win::HICON copy = win::CopyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(entry.icon)));
        // A failed copy stores 0, so the destructor has nothing to destroy.
        icon_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy));
        if (copy != nullptr && headPicLbl_ != nullptr) headPicLbl_->SetBkIcon(copy);
    }
    SetText(entry.value);
    // A secondFlag of 3 gives three lines; 0 or a negative value gives one.
    lineCount_ = entry.secondFlag > 0 ? entry.secondFlag : 1;
}

void CResultItem::SetText(const std::wstring& text) {
    // Empty text leaves the earlier value standing; only Build clears it.
    if (!text.empty()) value_ = text;
}

std::wstring CResultItem::GetPlainText() const { return RemoveRowMarkup(text_); }
