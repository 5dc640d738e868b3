// Drawing into 32-bit premultiplied buffers: nine-slice images, alpha, and text.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <future>
#include <memory>
#include <vector>

#include "platform/toolkit/canvas.h"
#include "platform/toolkit/image_cache.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/dialog_builder.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/gdi.h"
#include "platform/win32/paths.h"
#include "platform/win32/resources.h"
#include "tests/support/temp_dir.h"

namespace dui {
namespace {

// The picture as a PNG file's bytes; the surface is freed.
std::string EncodePng(cairo_surface_t* s) {
    std::string bytes;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int len) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), len);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

// A picture whose nine parts have distinct colours: borders of `b` pixels.
cairo_surface_t* NinePartImage(int size, int b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int col = x < b ? 0 : (x >= size - b ? 2 : 1);
            int row = y < b ? 0 : (y >= size - b ? 2 : 1);
            uint32_t colour = 0xFF000000u | static_cast<uint32_t>((row * 3 + col + 1) * 0x101010);
            if (row == 1 && col == 1) colour = 0x80000040;  // half-transparent middle (premultiplied)
            data[y * stride + x] = colour;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

uint32_t Part(int row, int col) { return 0xFF000000u | static_cast<uint32_t>((row * 3 + col + 1) * 0x101010); }

TEST(Render, NineSliceKeepsCornersAndStretchesTheRest) {
    cairo_surface_t* image = NinePartImage(9, 3);
    const int W = 40, H = 30;
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up buffer" : "top-down buffer");
        std::vector<uint32_t> px(W * H, 0);
        {
            CCanvas canvas(px.data(), W, H, bottomUp);
            ImageSpec spec;
            ASSERT_TRUE(ParseImageString(L"file='x.png' corner='3,3,3,3'", &spec));
            canvas.DrawImage(image, {0, 0, W, H}, spec);
        }
        auto at = [&](int x, int y) { return px[(bottomUp ? H - 1 - y : y) * W + x]; };
        // Corners are copied 1:1.
        EXPECT_EQ(at(0, 0), Part(0, 0));
        EXPECT_EQ(at(2, 2), Part(0, 0));
        EXPECT_EQ(at(W - 1, 0), Part(0, 2));
        EXPECT_EQ(at(0, H - 1), Part(2, 0));
        EXPECT_EQ(at(W - 3, H - 3), Part(2, 2));
        // Edges stretch along one axis only.
        EXPECT_EQ(at(W / 2, 1), Part(0, 1));
        EXPECT_EQ(at(1, H / 2), Part(1, 0));
        EXPECT_EQ(at(W - 2, H / 2), Part(1, 2));
        EXPECT_EQ(at(W / 2, H - 2), Part(2, 1));
        // The middle keeps its alpha.
        EXPECT_EQ(at(W / 2, H / 2), 0x80000040u);
    }
    cairo_surface_destroy(image);
}

TEST(Render, DestSourceAndHole) {
    cairo_surface_t* image = NinePartImage(9, 3);
    const int W = 30, H = 30;
    std::vector<uint32_t> px(W * H, 0);
    {
        CCanvas canvas(px.data(), W, H, false);
        ImageSpec spec;
        // Only the top-left 3x3 part of the picture, stretched into dest (5,5)-(11,11).
        ASSERT_TRUE(ParseImageString(L"file='x.png' source='0,0,3,3' dest='5,5,11,11'", &spec));
        canvas.DrawImage(image, {0, 0, W, H}, spec);
    }
    EXPECT_EQ(px[4 * W + 4], 0u);
    EXPECT_EQ(px[5 * W + 5], Part(0, 0));
    EXPECT_EQ(px[10 * W + 10], Part(0, 0));
    EXPECT_EQ(px[11 * W + 11], 0u);

    std::vector<uint32_t> holed(W * H, 0);
    {
        CCanvas canvas(holed.data(), W, H, false);
        ImageSpec spec;
        ASSERT_TRUE(ParseImageString(L"file='x.png' corner='3,3,3,3' hole='true'", &spec));
        canvas.DrawImage(image, {0, 0, W, H}, spec);
    }
    EXPECT_EQ(holed[15 * W + 15], 0u);
    EXPECT_EQ(holed[1 * W + 15], Part(0, 1));
    cairo_surface_destroy(image);
}

TEST(Render, NineSliceBordersLargerThanThePictureStayInsideIt) {
    // A layout may name borders that do not fit its picture: they are cut to the picture,
    // and drawing never reads past its pixels.
    cairo_surface_t* image = NinePartImage(9, 3);
    const int W = 30, H = 20;
    const struct {
        const wchar_t* text;
        int x, y;         // a pixel to look at
        uint32_t colour;  // what it shows
    } cases[] = {
        // Left and top borders take the whole picture, 1:1 at the top-left corner.
        {L"file='x.png' corner='60,60,60,60'", 0, 0, Part(0, 0)},
        {L"file='x.png' corner='60,60,60,60'", 8, 8, Part(2, 2)},
        {L"file='x.png' corner='60,60,60,60'", 20, 15, 0},
        // Negative borders count as none; the right and bottom ones hold the picture.
        {L"file='x.png' corner='-5,-5,20,20'", 0, 0, 0},
        {L"file='x.png' corner='-5,-5,20,20'", W - 9, H - 9, Part(0, 0)},
        {L"file='x.png' source='3,3,9,9' corner='12,12,12,12' hole='true'", 0, 0, 0x80000040u},
        {L"file='x.png' corner='4,4,4,4' xtiled='true'", 0, 0, Part(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        std::vector<uint32_t> px(W * H, 0);
        {
            CCanvas canvas(px.data(), W, H, false);
            ImageSpec spec;
            ASSERT_TRUE(ParseImageString(c.text, &spec));
            canvas.DrawImage(image, {0, 0, W, H}, spec);
        }
        EXPECT_EQ(px[c.y * W + c.x], c.colour);
    }
    cairo_surface_destroy(image);
}

TEST(Render, PngDecodingKeepsAlphaAndMask) {
    // A 2x1 PNG: one opaque magenta pixel and one half-transparent white pixel.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_surface_flush(s);
    auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    d[0] = 0xFFFF00FF;
    d[1] = 0x80808080;
    cairo_surface_mark_dirty(s);
    const std::string bytes = EncodePng(s);

    cairo_surface_t* plain = CImageCache::DecodePng(bytes, 0);
    ASSERT_NE(plain, nullptr);
    auto* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(plain));
    EXPECT_EQ(p[0], 0xFFFF00FFu);
    EXPECT_EQ(p[1] >> 24, 0x80u);
    cairo_surface_destroy(plain);

    cairo_surface_t* masked = CImageCache::DecodePng(bytes, 0xFFFF00FF);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(masked))[0], 0u);
    cairo_surface_destroy(masked);

    EXPECT_EQ(CImageCache::DecodePng("not a png", 0), nullptr);
}

TEST(Render, PicturesTooLargeForAnyWindowAreRefused) {
    const struct {
        int w, h;
        bool decoded;
    } cases[] = {{4000, 2, true}, {16384, 1, true}, {16385, 1, false}, {1, 20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
        const std::string bytes = EncodePng(s);
        cairo_surface_t* decoded = CImageCache::DecodePng(bytes, 0);
        EXPECT_EQ(decoded != nullptr, c.decoded);
        if (decoded) cairo_surface_destroy(decoded);
    }
    // A header asking for 30000 x 30000 pixels (3.6 GB decoded) fails at once.
    std::string header("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0", 29);
    EXPECT_EQ(CImageCache::DecodePng(header, 0), nullptr);
}

std::string PngBytes(uint32_t colour, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                          (colour >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return EncodePng(s);
}

std::vector<std::wstring> g_warnings;
void KeepWarnings(LogLevel level, const std::wstring& line) {
    if (level == LogLevel::Warn) g_warnings.push_back(line);
}

bool Logged(const std::wstring& part) {
    for (const std::wstring& line : g_warnings)
        if (line.find(part) != std::wstring::npos) return true;
    return false;
}

// A one-bit grey picture of w x h pixels, all black: a few kilobytes for millions of pixels.
std::string OneBitPng(uint32_t w, uint32_t h) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
    };
    const std::string rows(static_cast<size_t>((w + 7) / 8 + 1) * h, '\0');  // filter 0, clear pixels
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 9);
    packed.resize(size);
    const std::string header = be32(w) + be32(h) + std::string{1, 0, 0, 0, 0};  // depth 1, grey
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// Few bytes may declare a huge picture: what decodes to more pixels than a screen
// holds is refused before it is decoded, and logged; a strip of states stays.
TEST(Render, PicturesOfMorePixelsThanAScreenAreRefusedAndLogged) {
    const struct {
        int w, h;
        bool decoded;
    } cases[] = {{16384, 2048, false}, {4097, 4096, false}, {4096, 4096, false}, {2049, 2048, false},
                 {2048, 2048, true},    {16384, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string bytes = OneBitPng(c.w, c.h);
        EXPECT_LT(bytes.size(), 64u * 1024);
        cairo_surface_t* decoded = CImageCache::DecodePng(bytes, 0);
        EXPECT_EQ(decoded != nullptr, c.decoded);
        if (decoded) cairo_surface_destroy(decoded);
    }
    kelo_test::TempDir dir;
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("huge.png"), OneBitPng(16384, 2048)));
    g_warnings.clear();
    SetLogHook(KeepWarnings);
    EXPECT_EQ(CImageCache::Get(L"huge.png", L"", 0, dir.Win(), nullptr), nullptr);
    SetLogHook(nullptr);
    EXPECT_TRUE(Logged(L"huge.png")) << "the refusal is not logged";
    CImageCache::Clear();
}

// Plug-ins name their pictures: one that is a named pipe, a device or a huge file
// is not read (nothing waits, nothing reads for ever), and the reason is logged.
TEST(Render, PictureFilesAreReadOnlyWhenRegularAndBounded) {
    kelo_test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.Sub("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.Sub("zero.png").c_str()), 0);
    // A real picture followed by junk, beyond what a picture file may hold.
    const std::string png = PngBytes(0xFF0000FF, 4, 4);
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("big.png"), png));
    ASSERT_EQ(truncate(dir.Sub("big.png").c_str(), static_cast<off_t>(CImageCache::kMaxPictureFileBytes + 1)), 0);
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("fine.png"), png));
    g_warnings.clear();
    SetLogHook(KeepWarnings);
    for (const wchar_t* name : {L"pipe.png", L"zero.png", L"big.png"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        std::future<std::shared_ptr<const TImageInfo>> got =
            std::async(std::launch::async, [&] { return CImageCache::Get(name, L"", 0, dir.Win(), nullptr); });
        const bool answered = got.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!answered) {
            // Lets a reader that waits on the pipe go, so that the test ends.
            const int fd = open(dir.Sub("pipe.png").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        EXPECT_TRUE(answered) << "the picture's reader waits";
        EXPECT_EQ(got.get(), nullptr);
        EXPECT_TRUE(Logged(name)) << "not logged";
    }
    SetLogHook(nullptr);
    EXPECT_NE(CImageCache::Get(L"fine.png", L"", 0, dir.Win(), nullptr), nullptr);
    CImageCache::Clear();
}

// A plug-in folder of many large pictures: the cache keeps the decoded pictures
// within its bound, letting go of those used longest ago, while a picture still
// held stays whole and one let go is read again when it is asked for.
TEST(Render, ThePictureCacheStaysWithinItsBytes) {
    CImageCache::Clear();
    kelo_test::TempDir dir;
    const std::string big = OneBitPng(2048, 2048);
    const uint64_t pictureBytes = 2048u * 2048 * 4;
    const int count = static_cast<int>(CImageCache::kMaxCacheBytes / pictureBytes) + 3;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("p" + std::to_string(i) + ".png"), big));
    auto get = [&](int i) {
        return CImageCache::Get(L"p" + std::to_wstring(i) + L".png", L"", 0, dir.Win(), nullptr);
    };
    const std::shared_ptr<const TImageInfo> first = get(0);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < count; ++i) {
        ASSERT_NE(get(i), nullptr) << i;
        EXPECT_LE(CImageCache::HeldBytes(), CImageCache::kMaxCacheBytes) << i;
    }
    EXPECT_GE(CImageCache::HeldBytes(), CImageCache::kMaxCacheBytes - pictureBytes);
    // The first picture was let go by the cache, not by the window holding it.
    EXPECT_EQ(cairo_image_surface_get_width(first->surface), 2048);
    EXPECT_EQ(first->nY, 2048);
    const std::shared_ptr<const TImageInfo> again = get(0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), first.get());
    EXPECT_LE(CImageCache::HeldBytes(), CImageCache::kMaxCacheBytes);
    CImageCache::Clear();
    EXPECT_EQ(CImageCache::HeldBytes(), 0u);
}

// Lines about picture files name them as the user knows them, as the rest of
// the log does.
TEST(Render, PictureLogLinesShowPathsAsTheUserKnowsThem) {
    CImageCache::Clear();
    kelo_test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.Sub("pipe.png").c_str(), 0600), 0);
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("huge.png"), OneBitPng(16384, 2048)));
    CPaintManagerUI pm;
    pm.SetOwnResourcePath(dir.Win() + L"\\");
    g_warnings.clear();
    SetLogHook(KeepWarnings);
    std::vector<uint32_t> px(8 * 8, 0);
    {
        CCanvas canvas(px.data(), 8, 8, false);
        for (const wchar_t* image : {L"pipe.png", L"huge.png", L"missing.png"})
            EXPECT_FALSE(CRenderEngine::DrawImageString(canvas, &pm, RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, image));
    }
    SetLogHook(nullptr);
    const std::wstring shown = win::ShownPath(dir.Win());
    ASSERT_NE(shown, dir.Win());
    for (const wchar_t* line : {L"picture not read: ", L"picture refused: ", L"image not found: "}) {
        bool found = false;
        for (const std::wstring& warning : g_warnings) {
            if (warning.find(line) == std::wstring::npos) continue;
            found = true;
            EXPECT_NE(warning.find(shown), std::wstring::npos) << std::string(warning.begin(), warning.end());
            EXPECT_EQ(warning.find(dir.Win()), std::wstring::npos) << std::string(warning.begin(), warning.end());
        }
        EXPECT_TRUE(found) << std::string(line, line + std::wcslen(line));
    }
    CImageCache::Clear();
}

TEST(Render, ImagesAndLayoutsFromTheProgramsResources) {
    static const std::string png = PngBytes(0xFF00FF00, 4, 4);
    static const char layout[] = "<Window size=\"50,20\"><Label name=\"fromres\" text=\"x\"/></Window>";
    static const win::ResourceEntry table[] = {
        {L"PNG", 0, nullptr, 108, reinterpret_cast<const unsigned char*>(png.data()),
         reinterpret_cast<const unsigned char*>(png.data()) + png.size()},
        {L"XML", 0, nullptr, 129, reinterpret_cast<const unsigned char*>(layout),
         reinterpret_cast<const unsigned char*>(layout) + sizeof layout - 1},
    };
    win::RegisterResourceTable(table, 2);
    CPaintManagerUI pm;
    std::vector<uint32_t> px(20 * 20, 0);
    {
        CCanvas canvas(px.data(), 20, 20, false);
        EXPECT_TRUE(CRenderEngine::DrawImageString(canvas, &pm, RECT{0, 0, 20, 20}, RECT{0, 0, 20, 20},
                                                   L"res='108' restype='PNG' dest='2,2,10,10'"));
        EXPECT_FALSE(CRenderEngine::DrawImageString(canvas, &pm, RECT{0, 0, 20, 20}, RECT{0, 0, 20, 20},
                                                    L"res='999' restype='PNG'"));
    }
    EXPECT_EQ(px[5 * 20 + 5], 0xFF00FF00u);
    EXPECT_EQ(px[15 * 20 + 15], 0u);

    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"129", L"xml", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), L"fromres");
    EXPECT_EQ(pm.GetInitSize().cx, 50);
    delete root;
    win::UnregisterResourceTable(table);
}

TEST(Render, APictureThatWasMissingOrBrokenShowsOnceTheFileIsComplete) {
    // Channel pictures are downloaded while the windows may already draw them.
    kelo_test::TempDir dir;
    CPaintManagerUI pm;
    pm.SetOwnResourcePath(dir.Win() + L"\\");
    const std::string png = PngBytes(0xFF0000FF, 4, 4);
    const RECT rc{0, 0, 8, 8};
    auto draw = [&](const wchar_t* image) {
        std::vector<uint32_t> px(8 * 8, 0);
        CCanvas canvas(px.data(), 8, 8, false);
        bool drawn = CRenderEngine::DrawImageString(canvas, &pm, rc, rc, image);
        return drawn && px[4 * 8 + 4] == 0xFF0000FFu;
    };
    EXPECT_FALSE(draw(L"late.png"));
    EXPECT_FALSE(draw(L"late.png"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("late.png"), png));
    EXPECT_TRUE(draw(L"late.png"));

    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("half.png"), png.substr(0, png.size() / 2)));
    EXPECT_FALSE(draw(L"file='half.png'"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("half.png"), png));
    EXPECT_TRUE(draw(L"file='half.png'"));
    CImageCache::Clear();
}

int InkedPixels(const std::vector<uint32_t>& px) {
    int n = 0;
    for (uint32_t v : px)
        if (v >> 24) ++n;
    return n;
}

TEST(Render, ChineseTextDrawsWithAnInstalledFont) {
    // The layouts name a font that is not installed here; a CJK face stands in.
    std::string family = ResolveFontFamily(L"微软雅黑");
    EXPECT_NE(family, "微软雅黑");
    EXPECT_FALSE(family.empty());

    const int W = 120, H = 30;
    std::vector<uint32_t> px(W * H, 0);
    {
        CCanvas canvas(px.data(), W, H, false);
        FontSpec font{L"微软雅黑", 16, false, false, false};
        canvas.DrawText({0, 0, W, H}, L"柯洛搜索", 0xFF000000, font, kTextVCenter | kTextSingleLine);
    }
    EXPECT_GT(InkedPixels(px), 40);

    int w = 0, h = 0;
    CCanvas::MeasureText(L"柯洛搜索", FontSpec{L"微软雅黑", 16, false, false, false}, kTextSingleLine, 0, &w, &h);
    EXPECT_GT(w, 40);
    EXPECT_GT(h, 12);
}

TEST(Render, ToolkitTextWidthsAgreeWithGdiMeasurement) {
    // Windows wrap rows by measuring with GDI and the window's font; drawing must
    // agree, whether the layout names a font that is not installed, an installed
    // one by its Chinese name (UTF-8 to fontconfig) or by its Latin one.
    for (const wchar_t* name : {L"微软雅黑", L"文泉驿微米黑", L"WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(std::wstring(name).size());
        CPaintManagerUI pm;
        pm.AddFont(name, 14, false, false, false);
        win::LOGFONTW lf{};
        ASSERT_EQ(win::GetObjectW(pm.GetFont(0), sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(std::wstring(lf.lfFaceName), ResolveFontFace(name));
        if (ResolveFontFamily(name) == "文泉驿微米黑") {
            EXPECT_EQ(std::wstring(lf.lfFaceName), name);
        }
        win::HDC dc = win::CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        win::HGDIOBJ old = win::SelectObject(dc, pm.GetFont(0));
        for (const wchar_t* text : {L"柯洛搜索", L"search 搜索 123", L"Ctrl+Q", L"文泉驿微米黑 English text mixed 混排"}) {
            win::SIZE gdi{};
            ASSERT_TRUE(win::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &gdi));
            int w = 0, h = 0;
            CCanvas::MeasureText(text, pm.GetFontSpec(0), kTextSingleLine, 0, &w, &h);
            EXPECT_NEAR(gdi.cx, w, 2) << std::wstring(text).size();
        }
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
    }
}

TEST(Render, EndEllipsisStaysInsideAndCaretPositionsGrow) {
    FontSpec font{L"微软雅黑", 14, false, false, false};
    const int W = 60, H = 20;
    std::vector<uint32_t> px(W * 2 * H, 0);
    {
        CCanvas canvas(px.data(), W * 2, H, false);
        canvas.DrawText({0, 0, W, H}, L"a rather long text that does not fit", 0xFF000000, font,
                        kTextSingleLine | kTextEndEllipsis | kTextVCenter);
    }
    int outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = W; x < W * 2; ++x)
            if (px[y * W * 2 + x] >> 24) ++outside;
    EXPECT_EQ(outside, 0);

    int prev = -1;
    for (size_t i = 0; i <= 4; ++i) {
        int x = CCanvas::CaretX(L"ab中文", font, i);
        EXPECT_GT(x, prev);
        prev = x;
    }
    EXPECT_EQ(CCanvas::HitTest(L"ab中文", font, 0), 0u);
    EXPECT_EQ(CCanvas::HitTest(L"ab中文", font, 1000), 4u);
}


// The longest run of dark pixels along any row of the picture.
int LongestRowRun(const std::vector<uint32_t>& px, int width, int height) {
    int longest = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = (px[y * width + x] >> 24) >= 0x80 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A long word broken over lines (an address in a narrow field) shows its own
// characters only: no hyphen is drawn at the breaks. The word is of letters made
// of upright strokes, so a row of ink wider than a stroke can only be a hyphen.
TEST(Render, AWordBrokenOverLinesGetsNoHyphens) {
    const int W = 160, H = 400;
    for (const wchar_t* face : {L"微软雅黑", L"Arial"}) {
        std::vector<uint32_t> px(W * H, 0);
        const FontSpec font{face, 28, false, false, false};
        const std::wstring word(120, L'l');
        int h = 0;
        CCanvas::MeasureText(word, font, kTextWordBreak, W, nullptr, &h);
        EXPECT_GT(h, 100) << "the word is broken over several lines";
        {
            CCanvas canvas(px.data(), W, H, false);
            canvas.DrawText({0, 0, W, H}, word, 0xFF000000, font, kTextWordBreak);
        }
        EXPECT_GT(InkedPixels(px), 100);
        EXPECT_LE(LongestRowRun(px, W, H), 4) << (face[0] == L'A' ? "Arial" : "the layouts' face");
    }
}

}  // namespace
}  // namespace dui
