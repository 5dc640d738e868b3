#pragma once
// CRenderEngine: drawing of image strings, colours, borders and text for the
// controls, into a canvas or a device context's 32-bit bitmap.
#include "platform/toolkit/canvas.h"
#include "platform/toolkit/ui_types.h"
#include "platform/win32/gdi.h"

namespace dui {

class CPaintManagerUI;

class CRenderEngine {
public:
    // Draws the image string over rcItem (clipped to rcPaint), keeping the
    // picture's alpha; modify holds extra attributes that override the string's.
    // False when the string is malformed or the picture cannot be loaded.
    static bool DrawImageString(win::HDC hDC, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                const CDuiString& image, const CDuiString& modify = CDuiString());
    static bool DrawImageString(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const CDuiString& image,
                                const CDuiString& modify = CDuiString());
    static void DrawColor(CCanvas& canvas, const RECT& rc, DWORD colour);
    static void DrawRect(CCanvas& canvas, const RECT& rc, int size, DWORD colour);
    // Plain text in font index `font` of the manager (-1: its default font).
    static void DrawText(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rc, const CDuiString& text,
                         DWORD colour, int font, UINT style);
    // "{…}" markup text. Links show in linkColour, 0 meaning the manager's link colour.
    static void DrawHtmlText(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rc, const CDuiString& text,
                             DWORD colour, int font, UINT style, DWORD linkColour = 0);
    // Size of the text laid out within width (<= 0: one unbounded line).
    static SIZE GetTextSize(CPaintManagerUI* manager, const CDuiString& text, int font, UINT style, int width,
                            bool html = false);
};

}  // namespace dui
