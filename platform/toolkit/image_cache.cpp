#include "platform/toolkit/image_cache.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"

namespace dui {
namespace {

// What a file looked like when it was read: a picture that failed is read again once this changes.
struct FileStamp {
    bool exists = false;
    win::DWORD sizeLow = 0, sizeHigh = 0;
    win::FILETIME written{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && sizeLow == o.sizeLow && sizeHigh == o.sizeHigh &&
               written.dwLowDateTime == o.written.dwLowDateTime && written.dwHighDateTime == o.written.dwHighDateTime;
    }
};

FileStamp StampOf(const std::wstring& path) {
    FileStamp stamp;
    win::WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!win::GetFileAttributesExW(path.c_str(), win::GetFileExInfoStandard, &data)) return stamp;
    stamp.exists = true;
    stamp.sizeLow = data.nFileSizeLow;
    stamp.sizeHigh = data.nFileSizeHigh;
    stamp.written = data.ftLastWriteTime;
    return stamp;
}

struct Entry {
    TImageInfo info;
    FileStamp stamp;
    uint64_t bytes = 0;    // of the decoded picture
    uint64_t lastUse = 0;  // the use clock when it was last asked for
    ~Entry() {
        if (info.surface) cairo_surface_destroy(info.surface);
    }
};

std::mutex& CacheLock() {
    static std::mutex m;
    return m;
}

std::map<std::wstring, std::shared_ptr<Entry>>& Cache() {
    static std::map<std::wstring, std::shared_ptr<Entry>> cache;
    return cache;
}

// Under the cache lock.
uint64_t g_heldBytes = 0;
uint64_t g_useClock = 0;

std::shared_ptr<const TImageInfo> InfoOf(const std::shared_ptr<Entry>& entry) {
    entry->lastUse = ++g_useClock;
    return std::shared_ptr<const TImageInfo>(entry, &entry->info);
}

// Lets the pictures used longest ago go until the cache is within its bound; keep
// is the one just read. A window that still draws one keeps it until it is done.
void TrimCache(const Entry* keep) {
    auto& cache = Cache();
    while (g_heldBytes > CImageCache::kMaxCacheBytes) {
        auto oldest = cache.end();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->second.get() == keep || it->second->bytes == 0) continue;
            if (oldest == cache.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
        }
        if (oldest == cache.end()) return;
        g_heldBytes -= oldest->second->bytes;
        cache.erase(oldest);
    }
}

struct PngReader {
    const std::string* bytes;
    size_t offset;
};

cairo_status_t ReadChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Picture files come from plug-ins and downloads: only a regular file of a bounded
// size is read (a named pipe or a link to a device would hold the window up).
bool ReadFileBytes(const std::wstring& path, std::string* out) {
    const win::FileReadStatus status = win::ReadRegularFile(path.c_str(), CImageCache::kMaxPictureFileBytes, *out);
    if (status == win::FileReadStatus::Ok) return true;
    if (status != win::FileReadStatus::Missing)
        ToolkitLog(LogLevel::Warn, L"picture not read: " + win::ShownPath(path) + L" (" + win::FileReadReason(status) + L")");
    return false;
}

bool IsAbsolute(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || (!p.empty() && (p[0] == L'\\' || p[0] == L'/'));
}

}  // namespace

bool ReadResourceBytes(HINSTANCE instance, const std::wstring& name, const std::wstring& type, std::string* bytes) {
    bool number = !name.empty() && name.find_first_not_of(L"0123456789") == std::wstring::npos;
    std::wstring id = number ? L"#" + name : name;
    win::HRSRC res = win::FindResourceW(instance, id.c_str(), type.c_str());
    if (!res) return false;
    win::HGLOBAL data = win::LoadResource(instance, res);
    const void* p = data ? win::LockResource(data) : nullptr;
    if (!p) return false;
    bytes->assign(static_cast<const char*>(p), win::SizeofResource(instance, res));
    return true;
}

cairo_surface_t* CImageCache::DecodePng(const std::string& bytes, uint32_t mask, std::wstring* refusal) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return nullptr;
    // Pictures may come from downloads: a header that asks for more pixels than any window
    // shows is refused before decoding would claim the memory for them. The header comes
    // first in every PNG; bytes without it are no picture.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return nullptr;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | uint64_t{p[3]};
    };
    const uint64_t w = be32(16), h = be32(20);
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) {
        if (refusal) *refusal = std::to_wstring(w) + L" x " + std::to_wstring(h) + L" pixels, more than a window shows";
        return nullptr;
    }
    PngReader reader{&bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // Opaque pictures become ARGB32 so that every picture draws the same way.
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = argb;
    }
    if (mask) {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                if ((row[x] & 0x00FFFFFF) == (mask & 0x00FFFFFF) && (row[x] >> 24) == 0xFF) row[x] = 0;
        }
        cairo_surface_mark_dirty(s);
    }
    return s;
}

std::wstring CImageCache::FilePath(const std::wstring& file, const std::wstring& resourceFolder) {
    if (IsAbsolute(file) || resourceFolder.empty()) return file;
    std::wstring path = resourceFolder;
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + file;
}

std::shared_ptr<const TImageInfo> CImageCache::Get(const std::wstring& file, const std::wstring& restype,
                                                   uint32_t mask, const std::wstring& resourceFolder,
                                                   HINSTANCE instance) {
    if (file.empty()) return nullptr;
    std::wstring path;
    if (restype.empty()) path = FilePath(file, resourceFolder);
    std::wstring key = restype.empty() ? L"f:" + win::FoldCase(path) : L"r:" + win::FoldCase(restype) + L":" + file;
    key += L"#" + std::to_wstring(mask);
    std::lock_guard<std::mutex> guard(CacheLock());
    auto& cache = Cache();
    auto it = cache.find(key);
    FileStamp stamp;
    if (it != cache.end()) {
        if (it->second->info.surface) return InfoOf(it->second);
        // A file that was missing or broken is read again only once it changed (a picture
        // being downloaded shows when it is complete); resources never change.
        if (!restype.empty()) return nullptr;
        stamp = StampOf(path);
        if (stamp == it->second->stamp) return nullptr;
    } else if (restype.empty()) {
        stamp = StampOf(path);
    }
    std::string bytes;
    bool read = restype.empty() ? ReadFileBytes(path, &bytes) : ReadResourceBytes(instance, file, restype, &bytes);
    auto entry = std::make_shared<Entry>();
    entry->stamp = stamp;
    std::wstring refusal;
    if (read) entry->info.surface = DecodePng(bytes, mask, &refusal);
    if (!refusal.empty())
        ToolkitLog(LogLevel::Warn,
                   L"picture refused: " + (restype.empty() ? win::ShownPath(path) : file) + L" (" + refusal + L")");
    if (entry->info.surface) {
        cairo_surface_t* s = entry->info.surface;
        entry->info.nX = cairo_image_surface_get_width(s);
        entry->info.nY = cairo_image_surface_get_height(s);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < entry->info.nY && !entry->info.alpha; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < entry->info.nX; ++x)
                if ((row[x] >> 24) != 0xFF) { entry->info.alpha = true; break; }
        }
    }
    if (entry->info.surface)
        entry->bytes = static_cast<uint64_t>(cairo_image_surface_get_stride(entry->info.surface)) *
                       static_cast<uint64_t>(entry->info.nY);
    // A failure is remembered too, so that a missing picture is not read again at every paint.
    auto& held = cache[key];
    if (held) g_heldBytes -= held->bytes;
    held = entry;
    g_heldBytes += entry->bytes;
    TrimCache(entry.get());
    return entry->info.surface ? InfoOf(entry) : nullptr;
}

uint64_t CImageCache::HeldBytes() {
    std::lock_guard<std::mutex> guard(CacheLock());
    return g_heldBytes;
}

void CImageCache::Clear() {
    std::lock_guard<std::mutex> guard(CacheLock());
    Cache().clear();
    g_heldBytes = 0;
}

}  // namespace dui
