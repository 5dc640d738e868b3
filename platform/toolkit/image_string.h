#pragma once
// Image strings of layouts and code: either a bare file name, drawn stretched
// over the whole item, or attribute pairs such as
//   file='skin\a.png' corner='12,12,12,12'
//   res='108' restype='PNG' source='0,0,13,13' dest='0,5,14,19'
// Rectangles are "left,top,right,bottom" and may hold blanks.
#include <cstdint>
#include <string>

namespace dui {

struct ImageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const ImageRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct ImageSpec {
    std::wstring file;      // file name (backslash form, relative to the resource folder) or resource number
    std::wstring restype;   // empty: a file; else the resource type of `file`
    bool hasSource = false;
    ImageRect source;       // part of the picture to draw
    bool hasDest = false;
    ImageRect dest;         // place within the item, relative to its top-left
    ImageRect corner;       // nine-slice borders left, top, right, bottom
    uint32_t mask = 0;      // colour drawn fully transparent (0: none)
    int fade = 255;         // constant alpha 0..255
    bool hole = false;      // nine-slice without the middle
    bool xtiled = false, ytiled = false;
    bool IsResource() const { return !restype.empty(); }
};

// Parses an image string; false for an empty or malformed text.
bool ParseImageString(const std::wstring& text, ImageSpec* out);

// "l,t,r,b" with optional blanks; false when fewer than four numbers.
bool ParseRectText(const std::wstring& text, ImageRect* out);

}  // namespace dui
