// Looks shared by the forms: a field's text colour whatever its kind, the note
// bubble sized to its text, the picture path of an item, and the hit test of a
// window dragged by its caption band.
#pragma once

#include <string>

#include "platform/toolkit/control.h"
#include "platform/toolkit/paint_manager.h"

void SetFieldTextColour(dui::CControlUI* field, dui::DWORD colour);
// Shows the bubble with the text, the label as wide as the text in font 1 of measure
// and the bubble 26 px wider; an empty text hides the bubble when hideWhenEmpty.
void ShowBubble(dui::CControlUI* bubble, dui::CControlUI* label, const std::wstring& text,
                dui::CPaintManagerUI* measure, bool hideWhenEmpty);
// An item's picture: its name under skin\img\ unless it is a path or a plug-in's own.
std::wstring ItemImagePath(const std::wstring& image);
// HTCAPTION over the caption rectangle (or captionCtn when the layout has none) except
// on buttons, options and texts; HTCLIENT everywhere else.
win::LRESULT CaptionBandHitTest(win::HWND hwnd, dui::CPaintManagerUI& manager, win::LPARAM lParam);
