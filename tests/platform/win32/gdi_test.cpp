// DIB sections, layered windows through the headless capture, text extents, regions.
#include "platform/win32/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/messages.h"
#include "platform/win32/regions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

// Registers the window class on the first call and reuses it afterwards, since a class name can be
// registered only once at a time. The window is visible from the start but has no picture until
// UpdateLayeredWindow supplies one.
HWND MakeLayered(int x, int y, int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"UISHADOW";
        RegisterClassExW(&wc);
        registered = true;
    }
    return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"UISHADOW", L"", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS,
                           x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(GdiTest, AWindowRegionClipsWhatTheCaptureShows) {
    kelo_test::TestHome home;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"RegionTestWnd";
    RegisterClassExW(&wc);
    // The desktop is sampled before the window exists, so the test compares with whatever colour
    // it has and needs no fixed value.
    const std::uint32_t desktop = headless::CapturePixel(201, 201);
    HWND hwnd = CreateWindowExW(0, L"RegionTestWnd", L"", WS_POPUP | WS_VISIBLE, 200, 200, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_NE(headless::CapturePixel(201, 201), desktop);  // the window covers the corner
    // The region is in window coordinates: 5 to 15 becomes 205 to 215 on the screen, so (201, 201)
    // falls outside and (210, 210) inside. After a successful call the window owns the region,
    // which is why it is not deleted here.
    ASSERT_NE(SetWindowRgn(hwnd, CreateRectRgn(5, 5, 15, 15), TRUE), 0);
    EXPECT_EQ(headless::CapturePixel(201, 201), desktop);  // outside the region: the desktop shows
    EXPECT_NE(headless::CapturePixel(210, 210), desktop);
    DestroyWindow(hwnd);
}

TEST(GdiTest, LayeredWindowShowsItsPremultipliedPixelsWithConstantAlpha) {
    kelo_test::TestHome home;
    HWND shadow = MakeLayered(100, 100, 4, 4);
    std::uint32_t desktop = headless::CapturePixel(101, 101);
    EXPECT_EQ(desktop & 0xFF000000u, 0xFF000000u);

    HDC screen = GetWindowDC(shadow);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // The positive height makes the rows run from the bottom up, and the image takes 4 * 4 pixels
    // of 4 bytes, 64 in all.
    bi.bmiHeader = {40, 4, 4, 1, 32, BI_RGB, 4 * 4 * 4, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    SelectObject(mem, dib);
    auto* px = static_cast<std::uint32_t*>(bits);
    // The window is later placed at (50, 60). Index 0 is the left end of the lowest row and shows
    // at (50, 63); index 15 is the right end of the top row and shows at (53, 60).
    for (int i = 0; i < 16; ++i) px[i] = 0xFF0000FFu;  // opaque blue
    px[0] = 0xFFFF0000u;                              // bottom-left (rows are bottom-up): red
    px[15] = 0;                                       // top-right: transparent
    // Nothing is shown before the first layered update.
    EXPECT_EQ(headless::CapturePixel(101, 101), desktop);

    POINT dst{50, 60};
    SIZE size{4, 4};
    POINT src{0, 0};
    // AC_SRC_ALPHA makes each pixel's own alpha count, with its colour already multiplied by it,
    // and the constant 255 leaves that unchanged.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // One call supplies picture, place and size together: the window moves from (100, 100) to the
    // point in dst.
    ASSERT_TRUE(UpdateLayeredWindow(shadow, screen, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA));
    RECT r;
    GetWindowRect(shadow, &r);
    EXPECT_EQ(r, (RECT{50, 60, 54, 64}));
    EXPECT_EQ(headless::CapturePixel(50, 63), 0xFFFF0000u);
    EXPECT_EQ(headless::CapturePixel(51, 61), 0xFF0000FFu);
    EXPECT_EQ(headless::CapturePixel(53, 60), desktop);  // per-pixel alpha 0 shows the desktop

    // The constant alpha scales every pixel, so 0 hides even the opaque blue ones. The null
    // position and size in the next call leave the window where it is.
    blend.SourceConstantAlpha = 0;
    UpdateLayeredWindow(shadow, screen, nullptr, nullptr, mem, &src, 0, &blend, ULW_ALPHA);
    EXPECT_EQ(headless::CapturePixel(51, 61), desktop);

    kelo_test::TempDir dir;
    std::string png = dir.Sub("capture.png");
    ASSERT_TRUE(headless::CaptureToPng(png));
    std::ifstream in(png, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file begins with the byte 0x89 and then the letters PNG, so the comparison starts at
    // the second byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // The DC goes first, because the bitmap is still selected into it and a selected object should
    // not be deleted.
    DeleteDC(mem);
    DeleteObject(dib);
    ReleaseDC(shadow, screen);
    DestroyWindow(shadow);
}

TEST(GdiTest, TextExtentsComeFromTheSelectedFontOnAnyThread) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the size of the characters without the internal leading; a
    // positive one would ask for the height of the whole cell.
    HFONT small = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    HFONT big = CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    SelectObject(dc, small);
    SIZE ab{}, abcd{}, chinese{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"ab", 2, &ab));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"abcd", 4, &abcd));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"天气晴", 3, &chinese));
    // Widths are only compared with each other or with zero, so the test holds for whichever font
    // is found for the requested face.
    EXPECT_GT(ab.cx, 0);
    EXPECT_GT(abcd.cx, ab.cx);
    EXPECT_GT(ab.cy, 0);
    EXPECT_GT(chinese.cx, 0);

    int fit = -1;
    int dx[4] = {};
    SIZE whole{};
    // The limit is the width of "ab", so exactly two characters fit. The entries of dx are running
    // totals and cover the whole text, not just the part that fits, so the last one equals the
    // full width.
    ASSERT_TRUE(GetTextExtentExPointW(dc, L"abcd", 4, ab.cx, &fit, dx, &whole));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[3], whole.cx);
    EXPECT_LE(dx[0], dx[1]);
    EXPECT_LE(dx[1], dx[2]);

    SelectObject(dc, big);
    SIZE bigAb{};
    GetTextExtentPoint32W(dc, L"ab", 2, &bigAb);
    EXPECT_GT(bigAb.cx, ab.cx);
    EXPECT_GT(bigAb.cy, ab.cy);

    // Measuring on a worker thread, with the same DC and font, gives the same.
    SIZE onWorker{};
    // The thread is joined in the same statement, so the DC is never used from two threads at
    // once.
    std::thread([&] { GetTextExtentPoint32W(dc, L"ab", 2, &onWorker); }).join();
    EXPECT_EQ(onWorker.cx, bigAb.cx);
    DeleteDC(dc);
    DeleteObject(small);
    DeleteObject(big);
}

// A NUL or a lone surrogate in a text from outside (a translation, a weather
// answer) must take the room it is drawn in, or the wrap of a row goes wrong.
TEST(GdiTest, TextWithANulOrALoneSurrogateIsMeasuredAsItIsDrawn) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height puts the top row first in memory. The order does not matter to the
    // comparisons, which take the whole image of 200 * 30 pixels.
    bi.bmiHeader = {40, 200, -30, 1, 32, BI_RGB, 200 * 30 * 4, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    SelectObject(dc, dib);
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    SelectObject(dc, font);
    auto measure = [&](const std::wstring& text) {
        SIZE size{};
        // The length is passed along, since a text with a NUL inside would otherwise end there.
        EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size));
        return size.cx;
    };
    // Draws on a freshly whitened image and returns a copy of the pixels. The copy is needed
    // because the next drawing overwrites the same bitmap, and two results are compared.
    auto draw = [&](const std::wstring& text) {
        auto* px = static_cast<std::uint32_t*>(bits);
        std::fill(px, px + 200 * 30, 0xFFFFFFFFu);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 2, 2, text.data(), static_cast<int>(text.size()));
        return std::vector<std::uint32_t>(px, px + 200 * 30);
    };
    const std::wstring shown = std::wstring(L"ab") + L'\xFFFD' + L"cd";
    // The length 5 keeps the NUL and the letters after it; without it the string would be just
    // "ab".
    const std::wstring texts[] = {std::wstring(L"ab\0cd", 5), std::wstring(L"ab") + L'\xD800' + L"cd"};
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(static_cast<int>(text[2]));
        EXPECT_EQ(measure(text), measure(shown));
        EXPECT_GT(measure(text), measure(L"abcd"));
        int fit = -1;
        int dx[5] = {};
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.data(), 5, 1000, &fit, dx, nullptr));
        EXPECT_EQ(fit, 5);
        // dx[1] ends after b, dx[2] after the odd character and dx[3] after c, so rising values
        // show that the odd character has a width of its own.
        EXPECT_LT(dx[1], dx[2]);
        EXPECT_LT(dx[2], dx[3]);
        EXPECT_EQ(draw(text), draw(shown));
    }
    // Rules out that the drawing simply stops at the NUL, which would give the picture of "ab".
    EXPECT_NE(draw(texts[0]), draw(L"ab"));
    DeleteDC(dc);
    DeleteObject(dib);
    DeleteObject(font);
}

TEST(GdiTest, CombineRgnAnswersTheKindOfTheResult) {
    // The right and bottom edges lie outside a rectangle, so 0 to 10 and 10 to 20 touch without a
    // gap or an overlap and merge into one.
    struct Case {
        RECT a, b;
        int mode, kind;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {20, 0, 30, 10}, RGN_OR, COMPLEXREGION},   // apart
        {{0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION},    // side by side: one rectangle
        {{0, 0, 10, 10}, {0, 10, 10, 20}, RGN_OR, SIMPLEREGION},    // stacked
        {{0, 0, 10, 10}, {20, 0, 30, 10}, RGN_AND, NULLREGION},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION},
        {{0, 0, 10, 10}, {-5, -5, 15, 15}, RGN_DIFF, NULLREGION},   // covered
        {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_DIFF, COMPLEXREGION},  // L shape left
        {{0, 0, 10, 10}, {0, 0, 10, 5}, RGN_DIFF, SIMPLEREGION},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgnIndirect(&c.a);
        HRGN b = CreateRectRgnIndirect(&c.b);
        // The target of CombineRgn must be an existing region; its own content is replaced by the
        // result.
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode << " " << c.b.left;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(d);
    }
    // Adding pieces that close an L gives one rectangle again.
    HRGN u = CreateRectRgn(0, 0, 0, 0);
    HRGN p1 = CreateRectRgn(0, 0, 10, 5);
    HRGN p2 = CreateRectRgn(0, 5, 5, 10);
    HRGN p3 = CreateRectRgn(5, 5, 10, 10);
    // The region u is source and target at once, so the result has to be complete before u is
    // overwritten. The upper half alone is one rectangle, the lower left quarter makes it an L,
    // and the lower right quarter fills it up to the square from 0 to 10.
    EXPECT_EQ(CombineRgn(u, u, p1, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(u, u, p2, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(u, u, p3, RGN_OR), SIMPLEREGION);
    // Combining copies the shapes and takes no ownership, so the pieces are still the test's to
    // delete.
    for (HRGN r : {u, p1, p2, p3}) DeleteObject(r);
}
