/*
 * Builds pixel regions from lists of rectangles, followed by arithmetic on single rectangles.
 * Region calls look their handle up with FindGdi and read or change the object's list in place.
 * Combine does the set work for both CombineRgn and EqualRgn, and RegionKind turns a list into the
 * code callers get. SetWindowRgn ends a region's life as a handle by copying its rectangles into
 * the window.
 */
#include "platform/win32/regions.h"

#include <algorithm>
#include <set>

#include "platform/win32/gdi_objects.h"
#include "platform/win32/window_model.h"

namespace win {
namespace detail {

namespace {

// Left and top are inside, right and bottom outside, so rectangles sharing an edge never both
// claim a pixel: {0,0,10,10} holds x = 9 but not x = 10.
bool Contains(const std::vector<RECT>& rects, LONG x, LONG y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Exact set operations on a grid made of both operands' edges, merged back into
// bands of rectangles (the same shape always gives the same rectangles).
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    // The sets sort the edges and drop duplicates. No rectangle border crosses a grid cell, so
    // testing a cell's top-left corner decides for the whole cell.
    std::set<LONG> xs, ys;
    for (const auto* set : {&a, &b})
        for (const RECT& r : *set) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            xs.insert(r.left);
            xs.insert(r.right);
            ys.insert(r.top);
            ys.insert(r.bottom);
        }
    std::vector<LONG> X(xs.begin(), xs.end()), Y(ys.begin(), ys.end());
    std::vector<RECT> bands;
    // XOR of {0,0,10,10} and {5,0,15,10} has columns 0, 5, 10, 15 and one row: the middle cell is
    // in both and drops out, leaving {0,0,5,10} and {10,0,15,10}. Without edges the loop does not
    // run and the result is empty.
    for (size_t j = 0; j + 1 < Y.size(); ++j) {
        std::vector<RECT> row;
        for (size_t i = 0; i + 1 < X.size(); ++i) {
            bool inA = Contains(a, X[i], Y[j]);
            bool inB = Contains(b, X[i], Y[j]);
            bool in = false;
            switch (mode) {
            case RGN_AND: in = inA && inB; break;
            case RGN_OR: in = inA || inB; break;
            case RGN_XOR: in = inA != inB; break;
            case RGN_DIFF: in = inA && !inB; break;
            default: in = inA; break;
            }
            if (!in) continue;
            // Touching cells grow one rectangle, so an edge that changes nothing in this row
            // leaves no split.
            if (!row.empty() && row.back().right == X[i])
                row.back().right = X[i + 1];
            else
                row.push_back(RECT{X[i], Y[j], X[i + 1], Y[j + 1]});
        }
        // Join with the band above when it has exactly the same columns.
        size_t prevStart = bands.size();
        while (prevStart > 0 && bands[prevStart - 1].bottom == Y[j]) --prevStart;
        // These bands end where this row starts; after a row without cells there are none, so
        // nothing is joined across a gap.
        std::vector<RECT> prev(bands.begin() + static_cast<long>(prevStart), bands.end());
        bool same = !row.empty() && prev.size() == row.size();
        for (size_t k = 0; same && k < row.size(); ++k)
            same = prev[k].left == row[k].left && prev[k].right == row[k].right;
        if (same) {
            // Stacked {0,0,10,10} and {0,10,10,20} under RGN_OR become the single {0,0,10,20}.
            for (size_t k = 0; k < row.size(); ++k) bands[prevStart + k].bottom = Y[j + 1];
        } else {
            bands.insert(bands.end(), row.begin(), row.end());
        }
    }
    return bands;
}

}  // namespace

// Counting is enough for Combine's results, since it merges any rectangular shape into one entry.
int RegionKind(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace detail

using namespace detail;

// Swapped edges are put in order first; zero width or height still registers a region, with an
// empty list.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_shared<RegionObject>();
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right > left && bottom > top) r->rects.push_back(RECT{left, top, right, bottom});
    return static_cast<HRGN>(AddGdiObject(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = FindGdi<RegionObject>(dest);
    auto a = FindGdi<RegionObject>(src1);
    // RGN_COPY ignores src2, so its handle need not be valid.
    auto b = mode == RGN_COPY ? a : FindGdi<RegionObject>(src2);
    if (!d || !a || !b) return ERROR_REGION;
    std::vector<RECT> empty;
    // Combine builds a fresh list before the assignment, which lets dest also be a source.
    d->rects = mode == RGN_COPY ? Combine(a->rects, empty, RGN_OR) : Combine(a->rects, b->rects, mode);
    return RegionKind(d->rects);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto r = FindGdi<RegionObject>(rgn);
    if (!r) return FALSE;
    r->rects.clear();
    // Edges are not reordered here, unlike in CreateRectRgn: right <= left leaves the region
    // empty.
    if (right > left && bottom > top) r->rects.push_back(RECT{left, top, right, bottom});
    return TRUE;
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
    auto r = FindGdi<RegionObject>(rgn);
    if (!r || !rect) return ERROR_REGION;
    *rect = RECT{0, 0, 0, 0};
    // The first rectangle seeds the box, so the zeros set above count only for an empty region.
    for (size_t i = 0; i < r->rects.size(); ++i) {
        const RECT& x = r->rects[i];
        if (i == 0) {
            *rect = x;
            continue;
        }
        rect->left = std::min(rect->left, x.left);
        rect->top = std::min(rect->top, x.top);
        rect->right = std::max(rect->right, x.right);
        rect->bottom = std::max(rect->bottom, x.bottom);
    }
    return RegionKind(r->rects);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto r = FindGdi<RegionObject>(rgn);
    return r && Contains(r->rects, x, y) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = FindGdi<RegionObject>(a);
    auto rb = FindGdi<RegionObject>(b);
    if (!ra || !rb) return FALSE;
    // No pixel may lie in just one of them, so two empty regions are equal.
    return Combine(ra->rects, rb->rects, RGN_XOR).empty() ? TRUE : FALSE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = FindGdi<RegionObject>(rgn);
    if (!r) return ERROR_REGION;
    for (RECT& x : r->rects) {
        x.left += dx;
        x.right += dx;
        x.top += dy;
        x.bottom += dy;
    }
    return RegionKind(r->rects);
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL) {
    std::vector<RECT> rects;
    // Tells a window with an empty region from one with none; a null rgn takes the region away.
    bool has = false;
    if (rgn) {
        auto r = FindGdi<RegionObject>(rgn);
        if (!r) return 0;
        rects = r->rects;
        has = true;
        RemoveGdiObject(rgn);  // the window owns it now
    }
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return 0;
        w->region = rects;
        w->hasRegion = has;
    }
    // Runs after the block above has released the windows lock.
    NotifyChanged(hwnd);
    return 1;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

// A null pointer counts as empty, as do inverted edges.
BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT p) {
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom ? TRUE : FALSE;
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left = right
    // = 10.
    if (r.right <= r.left || r.bottom <= r.top) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // An empty operand is skipped, or its coordinates would stretch the result.
    if (IsRectEmpty(a)) {
        *dest = *b;
    } else if (IsRectEmpty(b)) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(dest) ? FALSE : TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Each side moves, so the width changes by 2 * dx. Negative values shrink and can invert the
// edges: {10,10,20,20} by -6 gives left 16, right 14, which IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// Compares coordinates, not pixels, so two empty rectangles can differ.
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }

BOOL CopyRect(LPRECT dest, const RECT* src) {
    if (!dest || !src) return FALSE;
    *dest = *src;
    return TRUE;
}

}  // namespace win
