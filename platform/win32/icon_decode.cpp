/*
 * Turns the bytes of an SVG or XPM picture into an icon, or into null with a reason if the caller
 * gave a place for one. The SVG path draws through librsvg, loaded at first use, into a square
 * cairo surface. The XPM path checks the header's numbers, lets libXpm parse the text, then maps
 * each pixel through a palette built from the colour table. Both end by handing 32-bit pixels to
 * CreateIconFromPixels. The loaded library and the colour names are kept for the rest of the run,
 * while an X connection serves one picture.
 */
#include "platform/win32/icon_decode.h"

#include <X11/Xlib.h>
#include <X11/xpm.h>
#include <dlfcn.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <cairo.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/text.h"

namespace win {

namespace {

// The error may be null or carry no message; the fixed text then stands alone.
std::wstring Reason(const char* what, GError* error) {
    std::wstring out = Utf8ToWideLenient(what);
    if (error && error->message) out += L": " + Utf8ToWideLenient(error->message);
    return out;
}

// The two calls of librsvg that draw a picture, from the library loaded at the
// first scalable icon; null when it cannot be loaded.
struct SvgLibrary {
    // decltype takes only the type of the function, so this code needs no librsvg symbol at link
    // time.
    decltype(&rsvg_handle_new_from_stream_sync) open = nullptr;
    decltype(&rsvg_handle_render_document) render = nullptr;
};

const SvgLibrary* LoadSvgLibrary() {
    // A static's initializer runs once even when threads arrive together. A failed load is
    // remembered as null and not tried again in this run.
    static const SvgLibrary* loaded = []() -> const SvgLibrary* {
        void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto* lib = new SvgLibrary;
        lib->open = reinterpret_cast<decltype(lib->open)>(dlsym(library, "rsvg_handle_new_from_stream_sync"));
        lib->render = reinterpret_cast<decltype(lib->render)>(dlsym(library, "rsvg_handle_render_document"));
        // Both calls are needed, so a library that lacks one of them counts as not loaded.
        if (!lib->open || !lib->render) {
            delete lib;
            dlclose(library);
            return nullptr;
        }
        return lib;
    }();
    return loaded;
}

}  // namespace

HICON CreateIconFromSvgData(const void* data, size_t bytes, int size, std::wstring* refusal) {
    // The upper bound on size keeps the surface below to at most 1024 x 1024 x 4 bytes, which is 4
    // MiB.
    if (size <= 0 || size > kMaxIconSide || !data || bytes == 0) {
        if (refusal) *refusal = L"not an SVG document";
        return nullptr;
    }
    const SvgLibrary* svg = LoadSvgLibrary();
    if (!svg) {
        if (refusal) *refusal = L"scalable pictures cannot be drawn: librsvg-2.so.2 could not be loaded";
        return nullptr;
    }
    // No base file and no flags: librsvg then resolves no reference at all
    // except data: addresses, so a picture can neither read another file nor
    // reach the network, and its size limits for hostile documents stay on.
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(bytes), nullptr);
    GError* error = nullptr;
    RsvgHandle* handle = svg->open(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    // The synchronous open has read the whole document by now, so drawing does not need the
    // stream.
    g_object_unref(stream);
    if (!handle) {
        if (refusal) *refusal = Reason("damaged SVG document", error);
        if (error) g_error_free(error);
        return nullptr;
    }
    // ARGB32 is premultiplied, the form IconObject keeps, so the pixels are later copied without
    // conversion.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    const bool drawn = svg->render(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    HICON icon = nullptr;
    if (!drawn) {
        if (refusal) *refusal = Reason("SVG document not drawn", error);
    } else {
        // Cairo may hold drawing back; the flush must come before the surface's memory is read
        // directly.
        cairo_surface_flush(surface);
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Rows are copied one by one because cairo's stride may be larger than size * 4, while
        // this buffer has no gaps between rows.
        std::vector<std::uint32_t> px(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            std::memcpy(&px[static_cast<size_t>(y) * size], pixels + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(size) * 4);
        icon = CreateIconFromPixels(size, size, px.data());
    }
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    return icon;
}

namespace {

// "#rgb", "#rrggbb", "#rrrgggbbb" or "#rrrrggggbbbb" as 8-bit components.
bool ParseHexColour(const char* text, std::uint32_t* rgb) {
    // rgb is written only once the entire text has proved valid, so a false result leaves the
    // caller's value as it was.
    if (text[0] != '#') return false;
    const size_t digits = std::strlen(text + 1);
    // The digits must divide evenly among three components of one to four digits, so only lengths
    // 3, 6, 9 and 12 pass.
    if (digits == 0 || digits % 3 != 0 || digits > 12) return false;
    const size_t n = digits / 3;
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        unsigned long v = 0;
        for (size_t i = 0; i < n; ++i) {
            const char ch = text[1 + c * n + i];
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
            v = v * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                                                                                                : (std::tolower(ch) - 'a' + 10));
        }
        // Scale n hex digits to 8 bits.
        const unsigned long max = (1ul << (4 * n)) - 1;
        // Rounds to the nearest value: the single digit f gives (15 * 255 + 7) / 15 = 255, and
        // 8000 gives (32768 * 255 + 32767) / 65535 = 128.
        out = (out << 8) | static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
    *rgb = out;
    return true;
}

// Colour names ("black", "gray50") are the X server's: they are asked of the
// display once each, on a connection of this look-up's own.
class ColourNames {
public:
    // When the name is not known, rgb still receives kUnknown, so callers must go by the return
    // value.
    bool Find(const std::string& name, std::uint32_t* rgb) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = known_.find(name);
        if (it != known_.end()) {
            *rgb = it->second;
            return it->second != kUnknown;
        }
        std::uint32_t value = kUnknown;
        // tried_ keeps a failed open from being repeated for every further colour of the picture;
        // Done clears it, so the next picture may try again.
        if (!dpy_ && !tried_) {
            tried_ = true;
            dpy_ = XOpenDisplay(nullptr);
        }
        XColor colour{};
        // X gives 16 bits per component and the high byte is kept, so 0xBEBE becomes 0xBE.
        if (dpy_ && XParseColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), name.c_str(), &colour))
            value = (std::uint32_t{colour.red} >> 8) << 16 | (std::uint32_t{colour.green} >> 8) << 8 |
                    (std::uint32_t{colour.blue} >> 8);
        known_[name] = value;
        *rgb = value;
        return value != kUnknown;
    }
    // The connection is let go at the end of each picture; names stay known.
    void Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dpy_) XCloseDisplay(dpy_);
        dpy_ = nullptr;
        tried_ = false;
    }

private:
    // Found colours use only the low 24 bits, so none of them can equal this value.
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    std::mutex mutex_;
    ::Display* dpy_ = nullptr;
    bool tried_ = false;
    std::map<std::string, std::uint32_t> known_;
};

ColourNames& Names() {
    static ColourNames* names = new ColourNames;
    return *names;
}

// The first string of an XPM 3 picture: "width height colours characters-per-pixel".
bool ReadXpmHeader(const std::string& text, long* width, long* height, long* colours, long* perPixel) {
    if (text.compare(0, 9, "/* XPM */") != 0) return false;
    const size_t quote = text.find('"');
    if (quote == std::string::npos) return false;
    // Some of the outputs may already be written when fewer than four numbers are found; they
    // count only on true.
    return std::sscanf(text.c_str() + quote + 1, "%ld %ld %ld %ld", width, height, colours, perPixel) == 4;
}

}  // namespace

HICON CreateIconFromXpmData(const void* data, size_t bytes, std::wstring* refusal) {
    auto refuse = [&](const wchar_t* why) -> HICON {
        if (refusal) *refusal = why;
        return nullptr;
    };
    if (!data || bytes == 0) return refuse(L"not an XPM picture");
    // libXpm reads a string to its end; the picture's size is checked first, as
    // a small file may claim a huge picture.
    const std::string text(static_cast<const char*>(data), bytes);
    long width = 0, height = 0, colours = 0, perPixel = 0;
    if (!ReadXpmHeader(text, &width, &height, &colours, &perPixel)) return refuse(L"not an XPM picture");
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide || colours <= 0 ||
        colours > 65536 || perPixel <= 0 || perPixel > 8)
        return refuse(L"an XPM picture of a size no icon has");
    XpmImage image{};
    XpmInfo info{};
    // text is a copy of the bytes, so the parser meets a terminating zero even when data has none.
    if (XpmCreateXpmImageFromBuffer(const_cast<char*>(text.c_str()), &image, &info) != XpmSuccess)
        return refuse(L"damaged XPM picture");
    HICON icon = nullptr;
    std::wstring why;
    // What libXpm parsed must agree with the header checked above; this keeps the pixel buffer
    // below within kMaxIconSide on both sides.
    if (image.width != static_cast<unsigned>(width) || image.height != static_cast<unsigned>(height) ||
        !image.data || !image.colorTable) {
        why = L"damaged XPM picture";
    } else {
        std::vector<std::uint32_t> palette(image.ncolors, 0);
        // A non-empty why marks failure from here on: it ends this loop and the pixel loop, and no
        // icon is then made.
        for (unsigned i = 0; i < image.ncolors && why.empty(); ++i) {
            const XpmColor& c = image.colorTable[i];
            // Takes the richest value the entry offers: colour, then grey, then four-level grey,
            // then monochrome.
            const char* value = c.c_color ? c.c_color : c.g_color ? c.g_color : c.g4_color ? c.g4_color : c.m_color;
            std::uint32_t rgb = 0;
            if (!value) {
                why = L"an XPM colour without a value";
            } else if (strcasecmp(value, "None") == 0) {
                palette[i] = 0;  // transparent
            } else if (ParseHexColour(value, &rgb) || Names().Find(value, &rgb)) {
                // Sets full alpha, so "#f00" becomes 0xFFFF0000. Entries are either opaque or all
                // zero, which makes them valid premultiplied pixels as they are.
                palette[i] = 0xFF000000u | rgb;
            } else {
                why = L"an XPM colour not known: " + Utf8ToWideLenient(value);
            }
        }
        Names().Done();
        std::vector<std::uint32_t> px(static_cast<size_t>(image.width) * image.height);
        for (size_t i = 0; i < px.size() && why.empty(); ++i) {
            // The palette has ncolors entries, so an index is checked before it is used.
            if (image.data[i] >= image.ncolors) why = L"damaged XPM picture";
            else px[i] = palette[image.data[i]];
        }
        if (why.empty()) icon = CreateIconFromPixels(static_cast<int>(image.width), static_cast<int>(image.height), px.data());
    }
    // Success and refusal both pass through here, because libXpm allocated the contents of these
    // structs once the parse succeeded.
    XpmFreeXpmImage(&image);
    XpmFreeXpmInfo(&info);
    if (!icon && refusal) *refusal = why;
    return icon;
}

}  // namespace win
