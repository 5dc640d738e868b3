/*
 * Stores a picture name for each state attribute and picks one for a given state, falling back to
 * the normal picture when the state has none set.
 */
#include "platform/toolkit/state_images.h"

namespace dui {

bool CStateImages::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"normalimage") normal = value;
    else if (name == L"hotimage") hot = value;
    else if (name == L"pushedimage") pushed = value;
    else if (name == L"focusedimage") focused = value;
    else if (name == L"disabledimage") disabled = value;
    else return false;
    return true;
}

const CDuiString& CStateImages::Pick(UINT state, bool enabled, bool isFocused, bool focusFirst) const {
    // Without a disabled picture, a disabled control falls through and can still show its pushed,
    // hot or focused one.
    if (!enabled && !disabled.empty()) return disabled;
    if ((state & UISTATE_PUSHED) && !pushed.empty()) return pushed;
    if (focusFirst && isFocused && !focused.empty()) return focused;
    if ((state & UISTATE_HOT) && !hot.empty()) return hot;
    if (isFocused && !focused.empty()) return focused;
    return normal;
}

}  // namespace dui
