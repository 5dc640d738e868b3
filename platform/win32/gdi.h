// Device contexts, 32-bit DIB sections, layered windows, painting, fonts and text
// extents (pango), brushes, icons. A window DC draws into the window's own 32-bit
// surface (premultiplied BGRA, top row first), which the backend shows; a memory
// DC draws into the bitmap selected into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/windows.h"

typedef struct _cairo cairo_t;

namespace win {

struct HDC__;
using HDC = HDC__*;
using HGDIOBJ = void*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HRGN__;
using HRGN = HRGN__*;

using COLORREF = DWORD;
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Sets the text engine (fontconfig and pango) up once for the process, on the
// calling thread; every call that measures or draws text makes sure of it, and
// a program calls it before it starts workers that measure text.
void InitTextEngine();

HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_FONT = 6;
HWND WindowFromDC(HDC hdc);

// DIB sections.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
// Only 32 bits per pixel, BI_RGB. The pixels are premultiplied BGRA as
// UpdateLayeredWindow expects; rows are in the order the height's sign gives.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
int GetObjectW(HGDIOBJ object, int size, LPVOID out);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
constexpr DWORD SRCCOPY = 0x00CC0020;

// Layered windows.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
// Moves and sizes the window (when pptDst / psize are given) and replaces its
// surface with the source DC's bitmap from pptSrc; the constant alpha of the blend
// applies on top of the per-pixel alpha (AC_SRC_ALPHA) when the window is shown.
BOOL UpdateLayeredWindow(HWND hwnd, HDC hdcDst, const POINT* pptDst, const SIZE* psize, HDC hdcSrc,
                         const POINT* pptSrc, COLORREF key, const BLENDFUNCTION* blend, DWORD flags);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);

// Painting: WM_PAINT comes when the window has an invalid area and nothing else
// is queued; BeginPaint validates it.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Text colours and brushes (the answer to WM_CTLCOLOREDIT is an HBRUSH).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
HGDIOBJ GetStockObject(int object);

// Fonts. Faces are looked up through fontconfig; text is measured and drawn by pango.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    LONG lfHeight;  // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
// Width and height of the text in the DC's font.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
// Also the number of characters that fit in maxExtent (fit) and the extent after
// each character (dx). Safe on any thread.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int length, int maxExtent, int* fit, int* dx,
                           SIZE* size);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);

// The pango font description of a font ("Microsoft YaHei 12px"-like), for the toolkit.
std::string FontDescription(HFONT font);
// A cairo context drawing into the DC's target in DC coordinates (also for
// bottom-up bitmaps), or null. The caller destroys it; the target stays the DC's.
cairo_t* CreateCairoForDC(HDC hdc);
// The DC's target pixels: premultiplied BGRA, 'stride' bytes a row, rows top-down
// when topDown. False for a DC without a target.
bool GetDCPixels(HDC hdc, std::uint8_t** pixels, int* width, int* height, int* stride, bool* topDown);

// Icons: a 32-bit id; the caller of LoadIconW/SHGetFileInfoW owns the icon.
// LoadIconW reads PNG icon resources of the program (resources.h); the system's
// own icons (IDI_*) are a generic picture.
inline LPWSTR const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0;
constexpr UINT LR_LOADFROMFILE = 0x10;
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// From PNG bytes; null when they are not a PNG.
HICON CreateIconFromPngData(const void* data, size_t size);
// From premultiplied BGRA pixels, top row first.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* pixels);
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);
// Size of the icon and a copy of its pixels (premultiplied BGRA, top row first).
bool GetIconPixels(HICON icon, int* width, int* height, std::basic_string<std::uint32_t>* pixels);
// The icon shown for a file or folder that has none of its own.
HICON CreateGenericFileIcon(bool folder);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush, UINT flags);
constexpr UINT DI_NORMAL = 0x0003;

}  // namespace win
