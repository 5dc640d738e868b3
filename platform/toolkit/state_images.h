#pragma once
// The state pictures of buttons, combos and edits: normal, hot, pushed,
// focused and disabled, as the layouts' *image attributes give them.
#include "platform/toolkit/ui_types.h"

namespace dui {

struct CStateImages {
    CDuiString normal, hot, pushed, focused, disabled;

    // Takes "normalimage", "hotimage", ...; false for any other attribute.
    bool SetAttribute(const CDuiString& name, const CDuiString& value);
    // The picture for the state (UISTATE_* bits): disabled, then pushed, hot and
    // focused in the order given by focusFirst (edits show focus before hover).
    const CDuiString& Pick(UINT state, bool enabled, bool focused, bool focusFirst = false) const;
};

}  // namespace dui
