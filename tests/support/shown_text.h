// Whether a window of the headless desktop shows a text where one of its controls
// draws it: the window's pixels there must be those of the same window with the
// control's text taken away and the expected text drawn over them alone by the
// toolkit, in the control's font and alignment and in the expected colour. A blank,
// wrong or recoloured text fails; so does one that draws nothing there. The box, font
// and style come from the control itself, so a control moved with its text or a
// font changed in its layout passes here: a picture compared with its reference
// (reference_picture.h) shows those.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/toolkit/control.h"
#include "platform/win32/windows.h"

namespace kelo_test {

// control: a label, a button or a list's text row (which draws in its list's item
// font and alignment). colour: 0xAARRGGBB as a layout writes it.
::testing::AssertionResult ShowsText(win::HWND window, dui::CControlUI* control, const std::wstring& text,
                                     std::uint32_t colour);

// Where and how a control that lays out its text in its own way (a text field)
// draws it: the text's box in the window, the font index, the text style.
struct TextPlace {
    win::RECT rect{};
    int font = -1;
    unsigned style = 0;
};
::testing::AssertionResult ShowsText(win::HWND window, dui::CControlUI* control, const std::wstring& text,
                                     std::uint32_t colour, const TextPlace& place);

}  // namespace kelo_test
