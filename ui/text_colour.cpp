/*
 * Sets a field's colour through whichever interface it offers, RichEdit before Label; null and
 * other controls are left alone.
 */
#include "ui/text_colour.h"

#include "platform/toolkit/label.h"
#include "platform/toolkit/rich_edit.h"

void SetFieldTextColour(dui::CControlUI* field, dui::DWORD colour) {
    if (field == nullptr) return;
    if (auto* rich = static_cast<dui::CRichEditUI*>(field->GetInterface(L"RichEdit"))) rich->SetTextColor(colour);
    else if (auto* label = static_cast<dui::CLabelUI*>(field->GetInterface(L"Label"))) label->SetTextColor(colour);
}
