#include "platform/win32/icon_files.h"

#include <sys/stat.h>

#include <cctype>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/win32/file_read.h"
#include "platform/win32/icon_decode.h"
#include "platform/win32/refusals.h"
#include "platform/win32/text.h"

namespace win {

namespace {

// The most pixel bytes kept; the least recently shown pictures go first.
constexpr size_t kMaxKeptBytes = 64u * 1024 * 1024;

enum class Kind { Png, Svg, Xpm };

Kind KindOf(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    std::string ext = dot == std::string::npos || path[dot] != '.' ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "svg" || ext == "svgz") return Kind::Svg;
    if (ext == "xpm") return Kind::Xpm;
    return Kind::Png;
}

// What tells that a file is still the one decoded.
using Identity = std::tuple<dev_t, ino_t, off_t, long, long>;

struct Decoded {
    Identity identity;
    bool refused = false;
    int width = 0, height = 0;
    std::basic_string<std::uint32_t> pixels;
};

using Key = std::pair<std::string, int>;

class IconFiles {
public:
    HICON Load(const std::string& path, int size) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return nullptr;
        const Kind kind = KindOf(path);
        // Only a scalable picture is drawn for the size asked.
        const Key key{path, kind == Kind::Svg ? size : 0};
        const Identity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        std::shared_ptr<const Decoded> kept = Find(key, identity);
        if (!kept) {
            // One picture is decoded at a time: rows of several searches ask at once,
            // and the decoders' own caches (the display's colour names, the SVG
            // library's state) are not theirs to share. Whoever waited finds the
            // picture another thread has just decoded.
            std::lock_guard<std::mutex> one(decoding_);
            kept = Find(key, identity);
            if (!kept) kept = Keep(key, Decode(path, kind, size, identity));
        }
        if (kept->refused) return nullptr;
        return CreateIconFromPixels(kept->width, kept->height, kept->pixels.data());
    }

private:
    std::shared_ptr<const Decoded> Find(const Key& key, const Identity& identity) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = kept_.find(key);
        if (it == kept_.end() || it->second.decoded->identity != identity) return nullptr;
        order_.splice(order_.begin(), order_, it->second.place);
        return it->second.decoded;
    }

    std::shared_ptr<const Decoded> Keep(const Key& key, std::shared_ptr<const Decoded> decoded) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = kept_.find(key);
        if (it != kept_.end()) Drop(it);
        order_.push_front(key);
        kept_[key] = Entry{decoded, order_.begin()};
        bytes_ += decoded->pixels.size() * 4;
        while (bytes_ > kMaxKeptBytes && order_.size() > 1) Drop(kept_.find(order_.back()));
        return decoded;
    }

    struct Entry {
        std::shared_ptr<const Decoded> decoded;
        std::list<Key>::iterator place;
    };

    void Drop(std::map<Key, Entry>::iterator it) {
        bytes_ -= it->second.decoded->pixels.size() * 4;
        order_.erase(it->second.place);
        kept_.erase(it);
    }

    static std::shared_ptr<const Decoded> Decode(const std::string& path, Kind kind, int size,
                                                 const Identity& identity) {
        auto decoded = std::make_shared<Decoded>();
        decoded->identity = identity;
        std::string bytes;
        const FileReadStatus status = ReadRegularLinuxFile(path, kMaxIconFileBytes, bytes);
        std::wstring refusal;
        HICON icon = nullptr;
        if (status != FileReadStatus::Ok) {
            refusal = FileReadReason(status);
        } else if (kind == Kind::Svg) {
            icon = CreateIconFromSvgData(bytes.data(), bytes.size(), size, &refusal);
        } else if (kind == Kind::Xpm) {
            icon = CreateIconFromXpmData(bytes.data(), bytes.size(), &refusal);
        } else {
            icon = CreateIconFromPngData(bytes.data(), bytes.size());
            if (!icon) refusal = L"not a PNG picture, or one larger than an icon";
        }
        if (!icon || !GetIconPixels(icon, &decoded->width, &decoded->height, &decoded->pixels)) {
            decoded->refused = true;
            // Reported once: the file is not read again until it changes.
            ReportRefusal(L"icon not read: " + Utf8ToWideLenient(path) + L" (" + refusal + L")");
        }
        if (icon) DestroyIcon(icon);
        return decoded;
    }

    std::mutex decoding_;  // taken before mutex_, never after it
    std::mutex mutex_;
    std::map<Key, Entry> kept_;
    std::list<Key> order_;  // most recently shown first
    size_t bytes_ = 0;
};

IconFiles& Files() {
    static IconFiles* files = new IconFiles;
    return *files;
}

}  // namespace

HICON LoadIconFile(const std::string& path, int size) {
    if (path.empty() || size <= 0) return nullptr;
    return Files().Load(path, size);
}

}  // namespace win
