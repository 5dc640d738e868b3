/*
 * Draws a text, and optionally an icon behind it, inside a control's rectangle. Layout attributes
 * and setters fill the style, colour, font and padding fields, which EstimateSize reads for
 * measuring and PaintTextIn for drawing. PaintText only picks the colour and leaves the drawing to
 * PaintTextIn. The icon is kept as a cairo surface that SetBkIcon may replace from another thread,
 * so the swap and the drawing in PaintBkImage both take CUiLock. CTextUI is the same control with
 * wrapping text.
 */
#include "platform/toolkit/label.h"

#include <algorithm>
#include <string>

#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"

namespace dui {

CLabelUI::CLabelUI() : textStyle_(kTextVCenter | kTextSingleLine) {}

// The label owns the cairo copy of the icon's pixels; the HICON itself is not destroyed here.
CLabelUI::~CLabelUI() {
    if (bkIconSurface_) cairo_surface_destroy(bkIconSurface_);
}

const wchar_t* CLabelUI::GetClass() const { return L"LabelUI"; }

// The answer is a bare void*, so the caller must cast it to the class that belongs to the name it
// asked for. Names not known here go up to the base class.
void* CLabelUI::GetInterface(const CDuiString& name) {
    if (name == L"Label") return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetTextStyle(UINT style) {
    textStyle_ = style;
    Invalidate();
}

void CLabelUI::SetTextColor(DWORD colour) {
    textColour_ = colour;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD colour) {
    disabledTextColour_ = colour;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    font_ = index;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    textPadding_ = rc;
    Invalidate();
}

void CLabelUI::SetShowHtml(bool show) {
    showHtml_ = show;
    Invalidate();
}

// Copies the icon's pixels into a new surface before taking the lock, so painting waits only for
// the swap. A null icon, or one whose pixels cannot be read, leaves the surface null and so
// removes the picture shown before.
void CLabelUI::SetBkIcon(HICON icon) {
    cairo_surface_t* surface = nullptr;
    if (icon) {
        int w = 0, h = 0;
        std::basic_string<std::uint32_t> pixels;
        if (win::GetIconPixels(icon, &w, &h, &pixels) && w > 0 && h > 0 &&
            pixels.size() >= static_cast<size_t>(w) * static_cast<size_t>(h)) {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_surface_flush(surface);
            unsigned char* data = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            // Copied row by row because cairo sets the stride. Writing to the pixels directly
            // needs the flush before and the mark_dirty after.
            for (int y = 0; y < h; ++y)
                std::copy(pixels.begin() + static_cast<long>(y) * w, pixels.begin() + static_cast<long>(y + 1) * w,
                          reinterpret_cast<std::uint32_t*>(data + y * stride));
            cairo_surface_mark_dirty(surface);
        }
    }
    {
        // The settings window's icon worker sets this from its own thread.
        CUiLock lock;
        std::swap(surface, bkIconSurface_);
        bkIcon_ = icon;
    }
    // After the swap this is the previous surface. PaintBkImage holds the lock while it draws, so
    // it can no longer be using it.
    if (surface) cairo_surface_destroy(surface);
    Invalidate();
}

HICON CLabelUI::GetBkIcon() const {
    CUiLock lock;
    return bkIcon_;
}

// A fixed width wins over the measured one. Otherwise a text 50 wide with side paddings 4 and 6
// asks for 60, while the height stays the fixed one.
SIZE CLabelUI::EstimateSize(SIZE available) {
    if (autoCalcWidth_ && cxyFixed_.cx == 0) {
        SIZE sz = CRenderEngine::GetTextSize(manager_, GetText(), font_, textStyle_, 0, showHtml_);
        return SIZE{sz.cx + textPadding_.left + textPadding_.right, cxyFixed_.cy};
    }
    return CControlUI::EstimateSize(available);
}

void CLabelUI::DoEvent(TEventUI& event) {
    // Focus changes are only noted in focused_ and do not reach CControlUI.
    if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
        focused_ = event.Type == UIEVENT_SETFOCUS;
        return;
    }
    CControlUI::DoEvent(event);
}

void CLabelUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"align") {
        textStyle_ = ParseAlignAttr(textStyle_, value);
        // A text centred across is centred from top to bottom as well.
        if (value == L"center") textStyle_ |= kTextVCenter;
    } else if (name == L"valign") {
        // The parser is shared with align, where "center" means centred across, so the vertical
        // case is passed under its own word.
        textStyle_ = ParseAlignAttr(textStyle_, value == L"center" ? CDuiString(L"vcenter") : value);
    } else if (name == L"endellipsis") {
        if (ParseBoolAttr(value)) textStyle_ |= kTextEndEllipsis;
        else textStyle_ &= ~kTextEndEllipsis;
    } else if (name == L"singleline") {
        // Single line and word break are kept as opposites: setting one clears the other.
        // singleline='false' equals multiline='true', and the attribute applied last wins.
        if (ParseBoolAttr(value)) textStyle_ = (textStyle_ | kTextSingleLine) & ~kTextWordBreak;
        else textStyle_ = (textStyle_ & ~kTextSingleLine) | kTextWordBreak;
    } else if (name == L"multiline" || name == L"wordbreak") {
        if (ParseBoolAttr(value)) textStyle_ = (textStyle_ & ~kTextSingleLine) | kTextWordBreak;
        else textStyle_ = (textStyle_ | kTextSingleLine) & ~kTextWordBreak;
    } else if (name == L"font") {
        SetFont(ParseIntAttr(value));
    } else if (name == L"textcolor") {
        SetTextColor(ParseColourAttr(value));
    } else if (name == L"disabledtextcolor") {
        SetDisabledTextColor(ParseColourAttr(value));
    } else if (name == L"textpadding") {
        SetTextPadding(ParseRectAttr(value));
    } else if (name == L"showhtml") {
        SetShowHtml(ParseBoolAttr(value));
    } else if (name == L"autocalcwidth") {
        autoCalcWidth_ = ParseBoolAttr(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CLabelUI::PaintBkImage(CCanvas& canvas) {
    CControlUI::PaintBkImage(canvas);
    CUiLock lock;
    if (!bkIconSurface_) return;
    int iw = cairo_image_surface_get_width(bkIconSurface_), ih = cairo_image_surface_get_height(bkIconSurface_);
    int w = GetWidth(), h = GetHeight();
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return;
    // The cap of 1.0 keeps small icons at their own size; larger ones shrink in proportion. A 64 x
    // 64 icon in a 32 x 40 control gets scale 0.5, is drawn 32 x 32 and starts 4 below the top.
    double scale = std::min({1.0, static_cast<double>(w) / iw, static_cast<double>(h) / ih});
    int dw = static_cast<int>(iw * scale), dh = static_cast<int>(ih * scale);
    int x = rcItem_.left + (w - dw) / 2, y = rcItem_.top + (h - dh) / 2;
    ImageSpec spec;
    spec.file = L"icon";
    canvas.DrawImage(bkIconSurface_, {x, y, x + dw, y + dh}, spec);
}

// A colour of 0 means none was chosen: the text then takes the window's default, or opaque black
// without a manager. link must be copied before that replacement, or the 0 that stands for the
// window's link colour would be lost.
void CLabelUI::PaintTextIn(CCanvas& canvas, DWORD colour) {
    CDuiString text = GetText();
    if (text.empty()) return;
    RECT rc{rcItem_.left + textPadding_.left, rcItem_.top + textPadding_.top, rcItem_.right - textPadding_.right,
            rcItem_.bottom - textPadding_.bottom};
    // A control that colours its text (text, hot, pushed colours) colours its links too;
    // only one that leaves the colour to the window shows them in the window's link colour.
    DWORD link = colour;
    if (colour == 0) colour = manager_ ? manager_->GetDefaultFontColor() : 0xFF000000;
    if (showHtml_) CRenderEngine::DrawHtmlText(canvas, manager_, rc, text, colour, font_, textStyle_, link);
    else CRenderEngine::DrawText(canvas, manager_, rc, text, colour, font_, textStyle_);
}

// An enabled label may pass 0 on for PaintTextIn to resolve. A disabled one uses its own disabled
// colour, then the window's, then a fixed grey, and its links get that colour too.
void CLabelUI::PaintText(CCanvas& canvas) {
    DWORD colour = textColour_;
    if (!IsEnabled()) {
        colour = disabledTextColour_ ? disabledTextColour_
                                     : (manager_ ? manager_->GetDefaultDisabledColor() : 0xFFA7A6AA);
    }
    PaintTextIn(canvas, colour);
}

// Replaces the whole style set by CLabelUI, so the vertical centring and the single line are
// dropped as well.
CTextUI::CTextUI() { textStyle_ = kTextWordBreak; }

const wchar_t* CTextUI::GetClass() const { return L"TextUI"; }

// Answers to "Text" itself and, through CLabelUI, to "Label" too.
void* CTextUI::GetInterface(const CDuiString& name) {
    if (name == L"Text") return this;
    return CLabelUI::GetInterface(name);
}

}  // namespace dui
