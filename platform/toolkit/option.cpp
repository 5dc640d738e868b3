/*
 * Gives a button a lasting selected state, with its own colours and images while selected.
 * Activating it leads to Selected, which, for an option with a group, searches the whole tree of
 * the manager for selected partners and clears them before it reports its own change. The paint
 * methods use the selected look where one is set and otherwise leave the work to CButtonUI.
 */
#include "platform/toolkit/option.h"

#include <vector>

#include "platform/toolkit/paint_manager.h"

namespace dui {
namespace {

struct GroupWalk {
    CDuiString group;
    COptionUI* except;
    // Partners are gathered first and changed after the walk, because their "selectchanged"
    // handlers may alter the tree.
    std::vector<COptionUI*> found;
};

// Returns null for each control so that the walk goes on to the end.
CControlUI* CollectGroup(CControlUI* c, LPVOID data) {
    auto* walk = static_cast<GroupWalk*>(data);
    auto* opt = static_cast<COptionUI*>(c->GetInterface(L"Option"));
    if (opt && opt != walk->except && opt->GetGroup() == walk->group) walk->found.push_back(opt);
    return nullptr;
}

}  // namespace

COptionUI::~COptionUI() = default;

const wchar_t* COptionUI::GetClass() const { return L"OptionUI"; }

void* COptionUI::GetInterface(const CDuiString& name) {
    if (name == L"Option") return this;
    return CButtonUI::GetInterface(name);
}

bool COptionUI::Activate() {
    std::weak_ptr<void> alive = GetLifeToken();
    if (!CButtonUI::Activate()) return false;
    // The "click" handler may have removed the option.
    if (alive.expired()) return true;
    // An option in a group can only be switched on by activation; one without a group toggles.
    if (!group_.empty()) Selected(true);
    else Selected(!selected_);
    return true;
}

void COptionUI::Selected(bool selected, bool notify) {
    // Also ends the chain within a group: partners are called with false, so they skip the search
    // below.
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected_ && !group_.empty() && manager_ && manager_->GetRoot()) {
        GroupWalk walk{group_, this, {}};
        manager_->GetRoot()->FindControl(CollectGroup, &walk, UIFIND_ALL);
        // Partners report before this option does, so by its own "selectchanged" the others are
        // already off.
        for (COptionUI* other : walk.found) other->Selected(false, notify);
    }
    Invalidate();
    if (notify && manager_) manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"group") SetGroup(value);
    else if (name == L"selected") Selected(ParseBoolAttr(value), false);
    else if (name == L"selectedimage") SetSelectedImage(value);
    else if (name == L"selectedhotimage") SetSelectedHotImage(value);
    else if (name == L"selectedtextcolor") SetSelectedTextColor(ParseColourAttr(value));
    else if (name == L"selectedbkcolor") SetSelectedBkColor(ParseColourAttr(value));
    else CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintBkColor(CCanvas& canvas) {
    // Colour 0 counts as not set and leaves the button's own background.
    if (selected_ && selectedBkColour_ != 0) {
        canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, selectedBkColour_);
        return;
    }
    CButtonUI::PaintBkColor(canvas);
}

void COptionUI::PaintStatusImage(CCanvas& canvas) {
    if (selected_) {
        if ((state_ & UISTATE_HOT) && !selectedHotImage_.empty()) {
            DrawImage(canvas, selectedHotImage_);
            return;
        }
        if (!selectedImage_.empty()) {
            DrawImage(canvas, selectedImage_);
            return;
        }
    }
    CButtonUI::PaintStatusImage(canvas);
}

void COptionUI::PaintText(CCanvas& canvas) {
    // A disabled option keeps the button's disabled text even while selected.
    if (selected_ && selectedTextColour_ && IsEnabled()) {
        PaintTextIn(canvas, selectedTextColour_);
        return;
    }
    CButtonUI::PaintText(canvas);
}

const wchar_t* CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

void* CCheckBoxUI::GetInterface(const CDuiString& name) {
    if (name == L"CheckBox") return this;
    return COptionUI::GetInterface(name);
}

}  // namespace dui
