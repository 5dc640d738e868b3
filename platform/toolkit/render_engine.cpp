/*
 * Turns the controls' drawing requests into canvas calls, resolving image strings to cached
 * pictures and font indexes to font specs on the way. The device context form of DrawImageString
 * only wraps the bitmap in a canvas and hands over to the canvas form, which parses, loads, clips
 * and draws. A null manager is accepted throughout and replaced by default fonts, the shared
 * resource path and a fixed link colour.
 */
#include "platform/toolkit/render_engine.h"

#include <memory>

#include "platform/toolkit/image_cache.h"
#include "platform/toolkit/image_string.h"
#include "platform/toolkit/markup_text.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/paths.h"

namespace dui {
namespace {

CanvasRect ToCanvas(const RECT& r) { return CanvasRect{r.left, r.top, r.right, r.bottom}; }

// Font lookup that DrawHtmlText passes to DrawMarkup as a callback; ctx must be the
// CPaintManagerUI pointer given along with it, or null for a default font.
FontSpec FontAt(void* ctx, int index) {
    auto* manager = static_cast<CPaintManagerUI*>(ctx);
    return manager ? manager->GetFontSpec(index) : FontSpec{};
}

}  // namespace

bool CRenderEngine::DrawImageString(win::HDC hDC, CPaintManagerUI* manager, const RECT& rcItem,
                                    const RECT& rcPaint, const CDuiString& image, const CDuiString& modify) {
    std::uint8_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0;
    bool topDown = true;
    if (!win::GetDCPixels(hDC, &pixels, &w, &h, &stride, &topDown)) return false;
    cairo_t* cr = win::CreateCairoForDC(hDC);
    if (!cr) return false;
    CCanvas canvas(cr, w, h);
    return DrawImageString(canvas, manager, rcItem, rcPaint, image, modify);
}

bool CRenderEngine::DrawImageString(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rcItem,
                                    const RECT& rcPaint, const CDuiString& image, const CDuiString& modify) {
    if (image.empty()) return false;
    CDuiString text = image;
    if (!modify.empty()) {
        // A string without '=' is a bare file name and has to become an attribute before more can
        // follow: a.png turns into file='a.png' plus modify. Otherwise modify is simply appended.
        text = (image.find(L'=') == CDuiString::npos) ? L"file='" + image + L"' " + modify : image + L" " + modify;
    }
    ImageSpec spec;
    if (!ParseImageString(text, &spec)) {
        ToolkitLog(LogLevel::Warn, L"bad image string: " + text);
        return false;
    }
    std::wstring folder = manager ? manager->GetResourcePathOf() : CPaintManagerUI::GetResourcePath();
    HINSTANCE instance = CPaintManagerUI::GetResourceInstance();
    // The shared pointer holds the picture until drawing is done, whatever the cache does with its
    // own reference.
    const std::shared_ptr<const TImageInfo> info = CImageCache::Get(spec.file, spec.restype, spec.mask, folder, instance);
    if (!info) {
        static thread_local std::wstring lastMissing;
        // A control repaints often, so the same missing image is logged once in a row per thread;
        // a different string logs again.
        if (lastMissing != text) {
            lastMissing = text;
            // A file as the user knows it; a resource by its name and type.
            ToolkitLog(LogLevel::Warn,
                       L"image not found: " + (spec.restype.empty()
                                                   ? win::ShownPath(CImageCache::FilePath(spec.file, folder))
                                                   : L"resource " + spec.file + L" of type " + spec.restype));
        }
        return false;
    }
    RECT clip;
    // Nothing to repaint here is a success, not a failure.
    if (!IntersectRectUI(&clip, rcItem, rcPaint)) return true;
    canvas.PushClip(ToCanvas(clip));
    // Gets the whole of rcItem, not the clipped part, so that a partial repaint places the picture
    // exactly as a full one does.
    canvas.DrawImage(info->surface, ToCanvas(rcItem), spec);
    canvas.Pop();
    return true;
}

void CRenderEngine::DrawColor(CCanvas& canvas, const RECT& rc, DWORD colour) { canvas.FillRect(ToCanvas(rc), colour); }

void CRenderEngine::DrawRect(CCanvas& canvas, const RECT& rc, int size, DWORD colour) {
    canvas.FrameRect(ToCanvas(rc), size, colour);
}

void CRenderEngine::DrawText(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rc, const CDuiString& text,
                             DWORD colour, int font, UINT style) {
    FontSpec f = manager ? manager->GetFontSpec(font) : FontSpec{};
    canvas.DrawText(ToCanvas(rc), text, colour, f, style);
}

void CRenderEngine::DrawHtmlText(CCanvas& canvas, CPaintManagerUI* manager, const RECT& rc,
                                 const CDuiString& text, DWORD colour, int font, UINT style, DWORD linkColour) {
    FontSpec f = manager ? manager->GetFontSpec(font) : FontSpec{};
    // An explicit colour wins, then the manager's, then opaque blue when there is no manager.
    DWORD link = linkColour ? linkColour : (manager ? manager->GetDefaultLinkFontColor() : 0xFF0000FF);
    canvas.DrawMarkup(ToCanvas(rc), ParseMarkup(text), colour, f, style, FontAt, manager, link);
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* manager, const CDuiString& text, int font, UINT style, int width,
                                bool html) {
    FontSpec f = manager ? manager->GetFontSpec(font) : FontSpec{};
    int w = 0, h = 0;
    // Markup is measured by its plain text, so the tags add no width.
    CCanvas::MeasureText(html ? ParseMarkup(text).plain : text, f, style, width, &w, &h);
    return SIZE{w, h};
}

}  // namespace dui
