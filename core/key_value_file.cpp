#include "core/key_value_file.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "core/log.h"
#include "core/text_file.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"

namespace {

// The first UTF-16 unit of a character (a high surrogate for one above U+FFFF).
unsigned FirstUnit(wchar_t c) {
    auto u = static_cast<std::uint32_t>(c);
    if (u >= 0x10000 && u <= 0x10FFFF) return 0xD800 + ((u - 0x10000) >> 10);
    return u;
}

// Files whose last load could not read or decode them, by Linux path: a save must
// not replace what could not be read.
std::mutex g_damagedMutex;
std::set<std::string> g_damaged;

std::string Key(const std::wstring& path) { return win::ToLinuxPath(path); }

void MarkDamaged(const std::wstring& path, bool damaged) {
    std::string k = Key(path);
    if (k.empty()) return;
    std::lock_guard<std::mutex> g(g_damagedMutex);
    if (damaged) g_damaged.insert(k);
    else g_damaged.erase(k);
}

bool IsDamaged(const std::wstring& path) {
    std::string k = Key(path);
    std::lock_guard<std::mutex> g(g_damagedMutex);
    return g_damaged.count(k) != 0;
}

// Entries already reported as left out of a file, so that a store which keeps
// one logs it once and not at every save.
std::mutex g_leftOutMutex;
std::set<std::pair<std::string, std::wstring>> g_leftOut;

void ReportLeftOut(const std::wstring& path, const std::wstring& key, const wchar_t* why) {
    {
        std::lock_guard<std::mutex> g(g_leftOutMutex);
        if (!g_leftOut.emplace(Key(path), key).second) return;
    }
    LogError((L"Settings entry left out of the file, " + std::wstring(why) + L": \"" + key + L"\" in " +
              win::ShownPath(path))
                 .c_str());
}

}  // namespace

bool Utf16KeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        unsigned ua = FirstUnit(a[i]), ub = FirstUnit(b[i]);
        if (ua != ub) return ua < ub;
        // Same high surrogate: the code points order as their low surrogates.
        return static_cast<std::uint32_t>(a[i]) < static_cast<std::uint32_t>(b[i]);
    }
    return a.size() < b.size();
}

CKeyValueFile::CKeyValueFile() = default;

CKeyValueFile::CKeyValueFile(const std::wstring& path, bool scrambled) : scrambled_(scrambled) { Load(path); }

bool CKeyValueFile::Load(const std::wstring& path) {
    CTextFile file(path.c_str(), CTextFile::kReadMode, scrambled_);
    damaged_ = false;
    if (file.Refused()) {
        // Logged with its reason. Not read, so never saved over; the owner may
        // set it aside.
        damaged_ = true;
        MarkDamaged(path, true);
        return false;
    }
    if (!file.IsOpen() && !file.IsMissing()) {
        // "File open error" is logged. A file that is there but cannot be opened
        // (another owner, no read right) holds settings nobody has read: a save
        // must not replace them. A missing folder is only missing.
        if (win::_waccess_s(path.c_str(), 0) == 0) MarkDamaged(path, true);
        return false;
    }
    path_ = path;
    std::wstring text;
    CTextFile::ReadStatus status = file.ReadText(text);
    damaged_ = status == CTextFile::ReadStatus::DecodeError;
    if (status == CTextFile::ReadStatus::ReadError || status == CTextFile::ReadStatus::DecodeError) {
        MarkDamaged(path, true);
        LogError((std::wstring(status == CTextFile::ReadStatus::ReadError ? L"Settings file read error: "
                                                                          : L"Settings file is not valid text: ") +
                  win::ShownPath(path))
                     .c_str());
        return false;
    }
    MarkDamaged(path, false);
    if (status == CTextFile::ReadStatus::Ok) ParseLines(SplitLines(text));
    return true;
}

void CKeyValueFile::ParseLines(const std::vector<std::wstring>& lines) {
    std::wstring key, value;
    for (const std::wstring& line : lines) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            if (!line.empty() && line[0] != L'#') value += line;
            continue;
        }
        const size_t quote = line.find(L'"');
        if (quote != std::wstring::npos && quote < eq) {
            if (!key.empty()) {
                value += line;
                continue;
            }
            // Such a line would continue the value before it wherever it stood
            // after an entry: as the first entry it is no key either, so a save
            // and a load agree on it.
            LogError((L"Settings line with a double quote before its \"=\" ignored: " + win::ShownPath(path_)).c_str());
            value.clear();
            continue;
        }
        if (!key.empty()) entries_.emplace(key, value);
        key = line.substr(0, eq);
        value = line.substr(eq + 1);
    }
    if (!key.empty()) entries_.emplace(key, value);
}

bool CKeyValueFile::Has(const std::wstring& key) const { return entries_.count(key) != 0; }

std::wstring CKeyValueFile::Get(const std::wstring& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? std::wstring() : it->second;
}

void CKeyValueFile::Insert(const std::wstring& key, const std::wstring& value) {
    if (key.empty() || value.empty()) return;
    entries_.emplace(key, value);
}

bool CKeyValueFile::Set(const std::wstring& key, const std::wstring& value) {
    entries_.erase(key);
    Insert(key, value);
    return true;
}

std::wstring CKeyValueFile::BuildText() const {
    std::wstring text;
    for (const auto& [k, v] : entries_) {
        text += k;
        text += L'=';
        text += v;
        text += L"\r\n";
    }
    return text;
}

bool CKeyValueFile::ReadsBack(const std::wstring& key, const std::wstring& value) {
    // The key: what stands before the first "=" of a line that starts an entry.
    if (key.empty() || static_cast<std::uint32_t>(key[0]) < 0x21) return false;
    for (const wchar_t c : key) {
        if (c == L'=' || c == L'"' || c == L'\n' || (static_cast<std::uint32_t>(c) < 0x20 && c != L'\t'))
            return false;
    }
    // Lines of the value after its first: each must continue it (a JSON text's
    // lines hold "=" only after a quote).
    for (size_t at = value.find(L'\n'); at != std::wstring::npos; at = value.find(L'\n', at + 1)) {
        const size_t end = value.find(L'\n', at + 1);
        const std::wstring line = value.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1);
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        const size_t quote = line.find(L'"');
        if (quote == std::wstring::npos || quote > eq) return false;
    }
    return true;
}

bool CKeyValueFile::Save(const std::wstring& path) const {
    if (IsDamaged(path)) {
        LogError((L"Settings file not saved, it could not be read: " + win::ShownPath(path)).c_str());
        return false;
    }
    // An entry the file cannot hold is left out and the others are written: one
    // odd line (a key that starts with a blank, from a hand edit or a server's
    // text) must not cost every later change. What the file held for that key
    // stays, when that can be written.
    auto entryBytes = [](const std::wstring& k, const std::wstring& v, std::string& out, const wchar_t*& why) {
        why = L"it would not read back as written";
        if (!ReadsBack(k, v)) return false;
        why = L"it cannot be stored in code page 936";
        return win::WideToCrt(k + L"=" + v + L"\r\n", out);
    };
    std::unique_ptr<CKeyValueFile> held;  // the file as it is, read only when needed
    std::string narrow;
    for (const auto& [k, v] : entries_) {
        std::string tmp;
        const wchar_t* why = nullptr;
        if (entryBytes(k, v, tmp, why)) {
            narrow += tmp;
            continue;
        }
        ReportLeftOut(path, k, why);
        if (!held) {
            held = std::make_unique<CKeyValueFile>(path, scrambled_);
            if (IsDamaged(path)) {
                LogError((L"Settings file not saved, it could not be read: " + win::ShownPath(path)).c_str());
                return false;
            }
        }
        const auto old = held->entries_.find(k);
        if (old != held->entries_.end() && old->second != v && entryBytes(k, old->second, tmp, why)) narrow += tmp;
    }
    if (!ReplaceFileBytes(path, narrow, scrambled_)) {
        LogError((L"Settings file write error: " + win::ShownPath(path)).c_str());
        return false;
    }
    return true;
}

std::wstring KeepDamagedFileAside(const std::wstring& path) {
    // Through a link, a file of the user's that it leads to is the one kept aside
    // and made again: the link stays where it is. A link to anything else (a
    // folder, a device, another's file) is itself set aside, and nothing it leads
    // to is moved.
    const bool linked = IsLink(path);
    std::wstring file = linked ? LinkedOwnFile(path) : path;
    if (linked && !win::IsOwnRegularFile(file.c_str())) file = path;
    const bool linkAside = linked && file == path;
    for (int n = 0; n < 100; ++n) {
        const std::wstring aside = file + L".damaged" + (n == 0 ? std::wstring() : L"-" + std::to_wstring(n));
        if (win::_waccess_s(aside.c_str(), 0) == 0 || IsLink(aside)) continue;
        if (!win::MoveFileExW(file.c_str(), aside.c_str(), 0)) break;
        MarkDamaged(path, false);
        LogError((std::wstring(linkAside ? L"Settings file could not be read; the link kept as "
                                         : L"Settings file could not be read; kept as ") +
                  win::ShownPath(aside) + L" and made again: " + win::ShownPath(path))
                     .c_str());
        return aside;
    }
    LogError((L"Settings file could not be read and could not be moved aside: " + win::ShownPath(path)).c_str());
    return std::wstring();
}
