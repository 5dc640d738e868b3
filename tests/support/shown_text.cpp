/*
 * Checks a control's text by its pixels: the expected text is drawn onto the control's own
 * background and compared with what the window painted. Both forms of ShowsText end in Compare;
 * one takes the layout from the label or its list, the other from the caller. Compare empties the
 * control for a moment to get the bare background, then puts the text back, so the control must
 * allow its text to be set and must keep its place without it.
 */
#include "tests/support/shown_text.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/gdi.h"

namespace kelo_test {
namespace {

// How the control lays out its text: where, in which font, with which style.
struct TextLayout {
    win::RECT rect{};
    int font = -1;
    unsigned style = 0;
    bool html = false;
};

bool LayoutOf(dui::CControlUI* control, TextLayout* out) {
    auto* label = dynamic_cast<dui::CLabelUI*>(control);
    if (label == nullptr) return false;
    const win::RECT pos = control->GetPos();
    win::RECT padding = label->GetTextPadding();
    out->font = label->GetFont();
    out->style = label->GetTextStyle();
    out->html = label->IsShowHtml();
    auto* row = dynamic_cast<dui::CListLabelElementUI*>(control);
    // A row that belongs to a list takes padding, font, style and the HTML flag from the list's
    // shared settings, which replace the label's own. A row without an owner keeps the label's
    // values.
    if (row != nullptr && row->GetOwner() != nullptr) {
        const dui::TListInfoUI* info = row->GetOwner()->GetListInfo();
        padding = info->rcTextPadding;
        out->font = info->nFont;
        out->style = info->uTextStyle;
        out->html = info->bShowHtml;
    }
    out->rect = {pos.left + padding.left, pos.top + padding.top, pos.right - padding.right, pos.bottom - padding.bottom};
    return true;
}

// The window's picture as it is now, painted afresh.
std::vector<std::uint32_t> Picture(win::HWND window, int width, int height) {
    // Invalidating first matters: UpdateWindow paints only when some part of the window is marked
    // as out of date.
    win::InvalidateRect(window, nullptr, FALSE);
    win::UpdateWindow(window);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = win::headless::WindowPixel(window, x, y);
    return pixels;
}

// The largest difference in any one of the four channels, not their sum: 0xFF102030 against
// 0xFF10203A gives 10.
int ChannelGap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8)
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return gap;
}

::testing::AssertionResult Compare(win::HWND window, dui::CControlUI* control, const std::wstring& text,
                                   std::uint32_t colour, const TextLayout& layout) {
    dui::CPaintManagerUI* manager = control->GetManager();
    win::RECT client{};
    win::GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    const win::RECT pos = control->GetPos();
    // Only the part of the control inside the client area is compared; a control starting at x -5
    // is read from x 0.
    const int left = std::max<int>(pos.left, 0), top = std::max<int>(pos.top, 0);
    const int right = std::min<int>(pos.right, width), bottom = std::min<int>(pos.bottom, height);
    if (manager == nullptr || !control->IsVisible() || right <= left || bottom <= top)
        return ::testing::AssertionFailure() << "the control is not shown inside the window";

    // Taken before the text is emptied, as this is the picture under test.
    const std::vector<std::uint32_t> shown = Picture(window, width, height);
    const dui::CDuiString kept = control->GetText();
    control->SetText(L"");
    std::vector<std::uint32_t> expected = Picture(window, width, height);
    const bool moved = control->GetPos().left != pos.left || control->GetPos().top != pos.top ||
                       control->GetPos().right != pos.right || control->GetPos().bottom != pos.bottom;
    // Put back before any later return, so a failed check leaves the control with its text too.
    // The paint after it brings the window up to date, and its pixels are not needed.
    control->SetText(kept);
    Picture(window, width, height);
    if (moved) return ::testing::AssertionFailure() << "the control moves when its text is taken away";

    // The canvas below draws straight into expected, so the background is copied first to tell
    // later which pixels are ink.
    const std::vector<std::uint32_t> bare = expected;
    {
        dui::CCanvas canvas(expected.data(), width, height, false);
        // Text running past the control's visible part is cut off here and leaves no mark outside
        // it.
        canvas.PushClip({left, top, right, bottom});
        if (layout.html)
            // A control that colours its text colours its links too.
            dui::CRenderEngine::DrawHtmlText(canvas, manager, layout.rect, text, colour, layout.font, layout.style,
                                             colour);
        else
            dui::CRenderEngine::DrawText(canvas, manager, layout.rect, text, colour, layout.font, layout.style);
        canvas.Pop();
    }
    // Edges of glyphs may round a step apart; a text in another colour, place or
    // wording differs by far more.
    constexpr int kNear = 12;
    // ink counts the pixels the expected text changes, and wrong those where the window departs
    // from it; shownInk only serves the failure message. The limit is a whole-number division: 500
    // ink pixels allow 10 wrong ones, fewer than 50 allow none.
    int ink = 0, shownInk = 0, wrong = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            ink += ChannelGap(expected[i], bare[i]) > kNear;
            shownInk += ChannelGap(shown[i], bare[i]) > kNear;
            wrong += ChannelGap(expected[i], shown[i]) > kNear;
        }
    // Without this, a text that draws nothing would match a window that shows nothing. An empty
    // text is let through and then allows no wrong pixel at all.
    if (!text.empty() && ink == 0)
        return ::testing::AssertionFailure() << "the expected text leaves no mark inside the control's "
                                             << right - left << " x " << bottom - top << " pixels";
    // A few stray pixels are allowed where the glyphs are many.
    if (wrong > ink / 50) {
        std::ostringstream what;
        what << wrong << " pixels differ from the expected text (which marks " << ink << " pixels; the window's marks "
             << shownInk << ") in the control at " << pos.left << "," << pos.top << " " << pos.right - pos.left << " x "
             << pos.bottom - pos.top;
        return ::testing::AssertionFailure() << what.str();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult ShowsText(win::HWND window, dui::CControlUI* control, const std::wstring& text,
                                     std::uint32_t colour) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    TextLayout layout;
    if (!LayoutOf(control, &layout)) return ::testing::AssertionFailure() << "the control draws no text of its own";
    return Compare(window, control, text, colour, layout);
}

::testing::AssertionResult ShowsText(win::HWND window, dui::CControlUI* control, const std::wstring& text,
                                     std::uint32_t colour, const TextPlace& place) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    TextLayout layout;
    // html keeps its default of false, so a text at a place given by the caller is drawn as plain
    // text.
    layout.rect = place.rect;
    layout.font = place.font;
    layout.style = place.style;
    return Compare(window, control, text, colour, layout);
}

}  // namespace kelo_test
