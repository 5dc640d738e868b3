#include "query/favorites_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "core/app.h"
#include "core/file_search.h"
#include "core/file_utils.h"
#include "core/json_scan.h"
#include "core/key_value_file.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "query/favorites.h"
#include "query/log_text.h"

namespace {

const char* const kFieldNames[] = {"posForm",      "ATTR_URL",     "ATTR_NAME",       "ATTR_ICOPOS",
                                   "ATTR_FAVINDEX", "ATTR_LOVEFAV", "ATTR_ADDDATE",    "ATTR_LASTMODIFY",
                                   "ATTR_LASTVISIT", "detail"};
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

void LogSkipped(const wchar_t* why, const std::wstring& path) {
    LogWarn(FormatLogText(why + win::ShownPath(path)).c_str());
}

// Says why a favourites file that is there is neither a bookmarks file nor a
// database (a missing one is a browser that is not installed: nothing to say).
void LogUnusableLocation(const std::wstring& path) {
    std::string head;
    const win::FileReadStatus status = win::ReadRegularFileHead(path.c_str(), 16, head);
    if (path.empty() || status == win::FileReadStatus::Missing) return;
    const wchar_t* why = L"neither a bookmarks file nor a SQLite database";
    if (status != win::FileReadStatus::Ok) why = win::FileReadReason(status);
    else if (head.empty()) why = L"empty";
    else if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) why = L"begins with a byte order mark";
    else if (head[0] == '[') why = L"a JSON array, not an object";
    LogSkipped((L"Favorites file not read (" + std::wstring(why) + L"): ").c_str(), path);
}

std::int64_t SecondsOf(const win::FILETIME& time) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | static_cast<std::int64_t>(time.dwLowDateTime);
    return ticks / kFileTimeTicksPerSecond;
}

// The text of an Internet Shortcut file, whatever it was saved in: UTF-16 with
// its mark, UTF-8, or else the ANSI code page.
std::wstring DecodeShortcutText(const std::string& bytes) {
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                unsigned low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                    i += 2;
                    continue;
                }
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }
    const bool marked = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string body = marked ? bytes.substr(3) : bytes;
    if (win::MultiByteToWide(win::CP_UTF8, body, text)) return text;
    text.clear();
    win::MultiByteToWide(win::CP_ACP, body, text);
    return text;
}

// The pattern's member names in the order BookmarkList takes them.
enum BookmarkMember { kUrl, kName, kIndex, kLove, kAdd, kModify, kVisit };

// Turns the elements of a bookmarks list into records (address, title, numbers):
// an element that is not an object marks the list damaged, one without an
// address (a folder) is passed over. A member of an empty name is never read.
class BookmarkList : public JsonArrayVisitor {
public:
    explicit BookmarkList(const std::vector<std::string>& names) : names_(names) {}

    void Restart() override {
        records_.clear();
        damaged_ = false;
    }

    void Element(JsonKind kind, const std::vector<JsonScanValue>& members) override {
        if (kind != JsonKind::Object) {
            damaged_ = true;
            return;
        }
        FavoriteRecord record;
        record.url = Text(members, kUrl);
        if (record.url.empty()) return;  // a folder, or an entry without an address
        record.title = Text(members, kName);
        if (!names_[kIndex].empty()) record.position = static_cast<std::int32_t>(Number(members[kIndex]));
        if (!names_[kLove].empty()) record.loveMark = static_cast<std::int32_t>(Number(members[kLove]));
        if (!names_[kAdd].empty()) record.addDate = Number(members[kAdd]) / kMicrosecondsPerSecond;
        if (!names_[kModify].empty()) record.lastModifyDate = Number(members[kModify]) / kMicrosecondsPerSecond;
        if (!names_[kVisit].empty()) record.lastVisitDate = Number(members[kVisit]) / kMicrosecondsPerSecond;
        records_.push_back(std::move(record));
    }

    std::vector<FavoriteRecord>& Records() { return records_; }
    bool Damaged() const { return damaged_; }

private:
    // A text member; any other kind reads as empty.
    std::wstring Text(const std::vector<JsonScanValue>& members, BookmarkMember which) const {
        const JsonScanValue& member = members[which];
        if (names_[which].empty() || member.kind != JsonKind::String) return std::wstring();
        return Utf8ToWide(member.text);
    }
    // The integer a scalar's text begins with; 0 for an array or an object.
    static std::int64_t Number(const JsonScanValue& member) { return std::strtoll(member.text.c_str(), nullptr, 10); }

    const std::vector<std::string>& names_;
    std::vector<FavoriteRecord> records_;
    bool damaged_ = false;
};

}  // namespace

CFavoritesReader::CFavoritesReader(CFavorites* owner, CApp* app) : owner_(owner), app_(app) {
    for (const char* name : kFieldNames) fields_[name];
    if (owner_) browser_ = owner_->GetBrowserName();
    iconFolder_ = BuildPath(app_, L"%appdata%\\Tarnel\\data\\ico\\");
}

const std::string& CFavoritesReader::Field(const std::string& name) const {
    static const std::string none;
    auto it = fields_.find(name);
    return it == fields_.end() ? none : it->second;
}

void CFavoritesReader::SetField(const std::string& name, const std::string& value) {
    auto it = fields_.find(name);
    if (it != fields_.end()) it->second = value;
}

void CFavoritesReader::LoadPattern() {
    fields_["ATTR_NAME"] = WideToNarrow(browser_);
    if (app_ && app_->GetLocalDb()) app_->GetLocalDb()->LoadPatternFields(fields_, browser_);
}

std::wstring CFavoritesReader::IconPathFor(const std::wstring& url) { return iconFolder_ + GetUrlHost(url) + L".ico"; }

void CFavoritesReader::ReadAll(std::vector<FavoriteRecord>& records) {
    if (!owner_) return;
    for (const std::wstring& location : owner_->Locations()) {
        switch (GetLocationKind(location)) {
            case 1: ReadJsonBookmarks(location, records); break;
            case 3: ReadSqlite(location, records); break;
            case 4: ReadUrlFolder(location, records); break;
            case 2: break;  // an XML file, which no browser here writes
            default: LogUnusableLocation(location); break;
        }
    }
}

void CFavoritesReader::ReadUrlFolder(const std::wstring& folder, std::vector<FavoriteRecord>& records) {
    std::vector<std::wstring> files;
    ListFiles(files, folder);
    for (const std::wstring& path : files) {
        std::string bytes;
        if (!ReadOutsideFile(path, kMaxFavoritesFileBytes, L"Favorites file", bytes)) continue;
        CKeyValueFile shortcut;
        shortcut.ParseLines(SplitLines(DecodeShortcutText(bytes)));
        FavoriteRecord record;
        record.url = shortcut.Get(L"URL");
        if (record.url.empty()) continue;
        const size_t slash = path.find_last_of(L'\\');
        const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
        const size_t dot = path.find_last_of(L'.');
        record.title = path.substr(start, (dot == std::wstring::npos || dot < start ? path.size() : dot) - start);
        record.browser = browser_;
        record.iconPath = IconPathFor(record.url);
        win::WIN32_FILE_ATTRIBUTE_DATA info{};
        if (win::GetFileAttributesExW(path.c_str(), win::GetFileExInfoStandard, &info)) {
            record.addDate = SecondsOf(info.ftCreationTime);
            record.lastModifyDate = SecondsOf(info.ftLastWriteTime);
            record.lastVisitDate = SecondsOf(info.ftLastAccessTime);
        }
        records.push_back(std::move(record));
    }
}

void CFavoritesReader::ReadJsonBookmarks(const std::wstring& file, std::vector<FavoriteRecord>& records) {
    std::string bytes;
    if (!ReadOutsideFile(file, kMaxFavoritesFileBytes, L"Bookmarks file", bytes)) return;
    // The file is UTF-8 and stays so until each text becomes wide: every
    // character of a title survives. Names are looked up as C strings, as the
    // pattern row holds them.
    std::vector<std::string> path;
    const std::string& form = Field("posForm");
    boost::algorithm::split(path, form, boost::algorithm::is_any_of("."));
    for (std::string& member : path) member = member.c_str();
    std::vector<std::string> names;
    for (const char* field : {"ATTR_URL", "ATTR_NAME", "ATTR_FAVINDEX", "ATTR_LOVEFAV", "ATTR_ADDDATE",
                              "ATTR_LASTMODIFY", "ATTR_LASTVISIT"})
        names.emplace_back(Field(field).c_str());
    BookmarkList list(names);
    switch (ScanJsonArray(bytes, path, names, list)) {
    case JsonScanResult::Missing: return;  // the file has no such list: nothing to read
    case JsonScanResult::Array: break;
    // A member on the way to the list that holds no object (roots as an array)
    // is damage, as a list that is no array is.
    default: LogSkipped(L"Bookmarks file damaged: ", file); return;
    }
    if (list.Damaged()) LogSkipped(L"Bookmarks file with entries of an unexpected kind: ", file);
    std::vector<FavoriteRecord>& read = list.Records();
    for (FavoriteRecord& record : read) {
        record.browser = browser_;
        record.iconPath = IconPathFor(record.url);
    }
    records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}
