// The text colour of a field, whether it is a label, an edit or a rich edit.
#pragma once

#include "platform/toolkit/control.h"

void SetFieldTextColour(dui::CControlUI* field, dui::DWORD colour);
