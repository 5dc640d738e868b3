#include "tests/support/reference_picture.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelo_test {
namespace {

const char kFontsFile[] = KELO_SOURCE_DIR "/tools/picture_fonts.conf";
// The font every text is drawn in, and the one for the characters it lacks.
const char kFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char kFallbackFolder[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans";
const char kReferenceFolder[] = KELO_SOURCE_DIR "/tests/reference";

// What a machine may differ in that would change a pixel, fixed for the whole
// program before its first text is drawn (fontconfig reads its configuration once).
struct PinnedEnvironment {
    PinnedEnvironment() {
        env.push_back(std::make_unique<ScopedEnv>("FONTCONFIG_FILE", kFontsFile));
        env.push_back(std::make_unique<ScopedEnv>("FONTCONFIG_PATH"));
        env.push_back(std::make_unique<ScopedEnv>("FONTCONFIG_SYSROOT"));
        env.push_back(std::make_unique<ScopedEnv>("PANGOCAIRO_BACKEND"));
        env.push_back(std::make_unique<ScopedEnv>("PANGO_LANGUAGE"));
        env.push_back(std::make_unique<ScopedEnv>("LANGUAGE"));
        // Icon themes and menu entries of the machine stay out of sight.
        env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", empty.path()));
        env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", empty.path()));
        env.push_back(std::make_unique<ScopedEnv>("TZ", "UTC"));
    }
    TempDir empty;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

const PinnedEnvironment g_pinned;

// A glyph's edge or a scaled picture's pixel may round a few steps apart between
// the code paths of two processors; a text, icon, line or colour that is wrong
// moves dozens of pixels by far more than this.
constexpr int kNoise = 24;
constexpr int kStrayPixels = 4;

// A picture as 0xAARRGGBB (premultiplied, as cairo keeps it).
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool Load(const std::string& path, Picture* out) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return false;
    }
    out->width = cairo_image_surface_get_width(png);
    out->height = cairo_image_surface_get_height(png);
    // Drawn into a picture with alpha, whatever the file held.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out->width, out->height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y)
        std::memcpy(&out->pixels[static_cast<size_t>(y) * out->width], data + y * stride, out->width * 4u);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(png);
    return true;
}

int Gap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8)
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return gap;
}

// Whether the pixel at x, y is one the two pictures do not share closely enough.
bool Differs(const Picture& want, const Picture& shown, int x, int y) {
    if (x >= want.width || y >= want.height || x >= shown.width || y >= shown.height) return true;
    return Gap(want.At(x, y), shown.At(x, y)) > kNoise;
}

// The reference, the picture shown, and the differences in red over a pale grey
// copy of the picture shown, side by side with 10 pixels between them.
void WriteDifference(const Picture& want, const Picture& shown, const std::string& path) {
    const int w = std::max(want.width, shown.width), h = std::max(want.height, shown.height);
    const int gap = 10;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * w + 2 * gap, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto put = [&](int x, int y, std::uint32_t argb) {
        *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = argb;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w + 2 * gap; ++x) put(x, y, 0xFFFFFFFFu);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) put(x, y, want.At(x, y));
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) put(w + gap + x, y, shown.At(x, y));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pale = 0xFFFFFFFFu;
            if (x < shown.width && y < shown.height) {
                const std::uint32_t p = shown.At(x, y);
                const int grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
                const std::uint32_t light = static_cast<std::uint32_t>(191 + grey / 4);
                pale = 0xFF000000u | light << 16 | light << 8 | light;
            }
            put(2 * (w + gap) + x, y, Differs(want, shown, x, y) ? 0xFFFF0000u : pale);
        }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Whether the fonts this program draws with are those pinned above (and not a
// configuration fontconfig read before the environment was set).
bool FontsPinned(std::string* why) {
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    int ours = 0, fallbacks = 0, others = 0;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        const std::string name = FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file
                                     ? reinterpret_cast<const char*>(file)
                                     : "";
        if (name == kFontFile) ++ours;
        else if (name.rfind(kFallbackFolder, 0) == 0) ++fallbacks;
        else ++others;
    }
    if (ours == 0 || fallbacks == 0)
        *why = std::string("the fonts ") + kFontFile + " and " + kFallbackFolder +
               ".ttf must be there (tools/install-deps installs them)";
    else if (others > 0)
        *why = "fontconfig read another configuration than " + std::string(kFontsFile);
    return ours > 0 && fallbacks > 0 && others == 0;
}

}  // namespace

::testing::AssertionResult LooksLikeReference(const std::string& shown) {
    const std::string reference = std::string(kReferenceFolder) + "/" + FileName(shown);
    std::string why;
    if (!FontsPinned(&why)) return ::testing::AssertionFailure() << why;
    Picture seen, want;
    if (!Load(shown, &seen)) return ::testing::AssertionFailure() << "no picture at " << shown;
    const char* remake = std::getenv("KELO_REMAKE_REFERENCES");
    if (remake != nullptr && std::strcmp(remake, "1") == 0) {
        if (!WriteFileBytes(reference, ReadFileBytes(shown)))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        std::printf("remade %s\n", reference.c_str());
        return ::testing::AssertionSuccess();
    }
    if (!Load(reference, &want))
        return ::testing::AssertionFailure() << "no reference picture " << reference
                                             << " (tools/remake-references makes it; look at it before committing)";
    int differ = 0;
    int left = seen.width, top = seen.height, right = -1, bottom = -1;
    const int w = std::max(want.width, seen.width), h = std::max(want.height, seen.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Differs(want, seen, x, y)) {
                ++differ;
                left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
            }
    const std::string diff = shown.substr(0, shown.size() - (shown.size() > 4 ? 4 : 0)) + ".diff.png";
    if (want.width == seen.width && want.height == seen.height && differ <= kStrayPixels) {
        std::remove(diff.c_str());  // one left by an earlier failure
        return ::testing::AssertionSuccess();
    }
    WriteDifference(want, seen, diff);
    std::ostringstream what;
    what << shown << " is not its reference " << reference << ": ";
    if (want.width != seen.width || want.height != seen.height)
        what << "it is " << seen.width << " x " << seen.height << " pixels, the reference " << want.width << " x "
             << want.height << "; ";
    what << differ << " pixels differ, between " << left << "," << top << " and " << right << "," << bottom
         << "; see " << diff;
    return ::testing::AssertionFailure() << what.str();
}

}  // namespace kelo_test
