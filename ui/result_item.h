// CResultItem: one row of the box's result list: its control tree built from
// layout "142" and what the row stands for. The row keeps its own text, value,
// note and icon, so the query run reads them after the list (and the row's
// controls) are gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "query/result_row.h"

namespace dui {
class CControlUI;
class CLabelUI;
class CPaintManagerUI;
}  // namespace dui

class CResultItem : public IResultRow {
public:
    CResultItem() = default;
    // Frees the row's icon, and its controls unless a list element took them.
    ~CResultItem() override;
    CResultItem(const CResultItem&) = delete;
    CResultItem& operator=(const CResultItem&) = delete;

    // Builds the row control from layout "142" with the box's paint manager; false
    // (and logged) when the layout cannot be built.
    bool Build(dui::CPaintManagerUI* manager);
    // Fills the row from a result record: text (with its markup), value, note, the
    // history colour, a copy of the icon, and the line count.
    void Fill(const ResultEntry& entry);

    dui::CControlUI* GetControl() const { return control_; }
    dui::CLabelUI* GetHeadPicLabel() const { return headPicLbl_; }
    dui::CLabelUI* GetItemLabel() const { return itemLbl_; }
    int GetLineCount() const { return lineCount_; }
    // The row's height in the list.
    int GetHeight() const { return lineCount_ * 20 + 10; }

    // IResultRow
    std::wstring GetText() const override { return value_; }
    // The value becomes text when text is not empty.
    void SetText(const std::wstring& text);
    std::wstring GetPlainText() const override;
    std::wstring GetNote() const override { return note_; }
    std::uint32_t GetIcon() const override { return icon_; }

private:
    dui::CPaintManagerUI* manager_ = nullptr;
    dui::CControlUI* control_ = nullptr;
    // Expires when the list element that took the row deletes its controls.
    std::weak_ptr<void> controlLife_;
    dui::CLabelUI* headPicLbl_ = nullptr;
    dui::CLabelUI* itemLbl_ = nullptr;
    dui::CLabelUI* affLbl_ = nullptr;
    dui::CLabelUI* mainPicLbl_ = nullptr;
    std::wstring text_;
    std::wstring value_;
    std::wstring note_;
    std::uint32_t icon_ = 0;  // the row's own copy
    int lineCount_ = 1;
};
