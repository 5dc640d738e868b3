#include "platform/win32/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/text.h"
#include "platform/win32/xdg.h"

namespace win {

namespace {

const wchar_t kRunKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kHttpCommandKey[] = L"HKEY_CLASSES_ROOT\\http\\shell\\open\\command";

struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::wstring path;                    // as first written
    std::map<std::wstring, Value> values;  // by folded name ("" = default value)
};

using Store = std::map<std::wstring, Key>;  // by folded full path

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& hex, std::string* out) {
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto nib = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int a = nib(hex[i]), b = nib(hex[i + 1]);
        if (a < 0 || b < 0) return false;
        out->push_back(static_cast<char>(a * 16 + b));
    }
    return true;
}

std::string ToUtf8(const std::wstring& w) {
    std::string s;
    WideToMultiByte(CP_UTF8, w, s);
    return s;
}

std::wstring FromUtf8(const std::string& s) {
    std::wstring w;
    MultiByteToWide(CP_UTF8, s, w);
    return w;
}

// Text values are kept as UTF-8 in the file; in memory they are the caller's
// wide characters with their NUL.
std::string StoredData(const Value& v) {
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        size_t n = v.data.size() / sizeof(wchar_t);
        std::wstring w(reinterpret_cast<const wchar_t*>(v.data.data()), n);
        while (!w.empty() && w.back() == 0) w.pop_back();
        return ToUtf8(w);
    }
    return std::string(v.data.begin(), v.data.end());
}

std::vector<BYTE> WideData(const std::wstring& w) {
    std::vector<BYTE> d((w.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(d.data(), w.data(), w.size() * sizeof(wchar_t));
    return d;
}

std::string RegistryFile() { return xdg::ConfigHome() + "/kelo/registry"; }

bool Load(const std::string& path, Store* store) {
    store->clear();
    std::ifstream in(path);
    if (!in) {
        // Only a missing file is an empty registry; one that is there but cannot
        // be read would be replaced by the next write.
        struct stat st;
        return stat(path.c_str(), &st) != 0 && errno == ENOENT;
    }
    std::string line;
    Key* cur = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "K") {
            std::string hexPath, raw;
            ls >> hexPath;
            if (!Unhex(hexPath, &raw)) return false;
            std::wstring p = FromUtf8(raw);
            cur = &(*store)[FoldCase(p)];
            cur->path = p;
        } else if (tag == "V" && cur) {
            std::string hexName, hexData, name, data;
            DWORD type = 0;
            ls >> hexName >> type >> hexData;
            if (hexName == "-") hexName.clear();
            if (hexData == "-") hexData.clear();
            if (!Unhex(hexName, &name) || !Unhex(hexData, &data)) return false;
            Value v;
            v.name = FromUtf8(name);
            v.type = type;
            if (type == REG_SZ || type == REG_EXPAND_SZ)
                v.data = WideData(FromUtf8(data));
            else
                v.data.assign(data.begin(), data.end());
            cur->values[FoldCase(v.name)] = v;
        } else if (!tag.empty()) {
            return false;
        }
    }
    return !in.bad();  // a read error is no end of the file
}

std::string Serialize(const Store& store) {
    std::string out = "# kelo registry: K <path>, V <name> <type> <data>, all hex UTF-8\n";
    for (auto& [folded, key] : store) {
        out += "K " + Hex(ToUtf8(key.path)) + "\n";
        for (auto& [vf, v] : key.values) {
            std::string n = Hex(ToUtf8(v.name)), d = Hex(StoredData(v));
            out += "V " + (n.empty() ? "-" : n) + " " + std::to_string(v.type) + " " + (d.empty() ? "-" : d) + "\n";
        }
    }
    return out;
}

void EnsureKey(Store& store, const std::wstring& path) {
    // Every ancestor exists too.
    size_t pos = 0;
    while (true) {
        size_t next = path.find(L'\\', pos);
        std::wstring prefix = path.substr(0, next);
        Key& k = store[FoldCase(prefix)];
        if (k.path.empty()) k.path = prefix;
        if (next == std::wstring::npos) break;
        pos = next + 1;
    }
}

// The command of the platform's default browser in Windows form, as Windows
// registers it: "program" "argument" ..., with "%1" where the entry takes the
// address (after its arguments when its Exec has no place for one).
std::wstring PlatformBrowserCommand() {
    const std::string address = "%1";
    std::vector<std::string> argv = xdg::DefaultSchemeHandler("http", {address});
    if (argv.empty()) return L"";
    bool placed = false;
    for (size_t i = 1; i < argv.size(); ++i) placed = placed || argv[i].find(address) != std::string::npos;
    if (!placed) argv.push_back(address);
    std::wstring cmd = QuoteShellArgument(ToWindowsPath(argv[0]));
    for (size_t i = 1; i < argv.size(); ++i) cmd += L" " + QuoteShellArgument(FromUtf8(argv[i]));
    return cmd;
}

bool Seed(Store& store) {
    bool changed = false;
    for (const wchar_t* p : {kRunKey, kHttpCommandKey, L"HKEY_LOCAL_MACHINE\\SOFTWARE", L"HKEY_USERS",
                             L"HKEY_CURRENT_CONFIG"}) {
        if (!store.count(FoldCase(p))) {
            EnsureKey(store, p);
            changed = true;
        }
    }
    return changed;
}

std::string AutostartFolder() { return xdg::ConfigHome() + "/autostart"; }

const char kEntryPrefix[] = "kelo-run-";
const char kEntrySuffix[] = ".desktop";

std::string AutostartFileName(const std::wstring& valueName) {
    std::string utf8 = ToUtf8(valueName), name;
    bool plain = !utf8.empty();
    for (unsigned char c : utf8)
        if (!std::isalnum(c) && c != '-' && c != '_') plain = false;
    name = plain ? utf8 : Hex(utf8);
    return kEntryPrefix + name + kEntrySuffix;
}

// The autostart entry that stands for a Run value; false when the value is no
// command (then no entry stands for it).
bool EntryContent(const Value& v, std::string* content) {
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return false;
    size_t n = v.data.size() / sizeof(wchar_t);
    std::wstring command(reinterpret_cast<const wchar_t*>(v.data.data()), n);
    while (!command.empty() && command.back() == 0) command.pop_back();
    std::vector<std::wstring> args = SplitRunCommand(command);
    if (args.empty() || args[0].empty()) return false;
    std::vector<std::string> argv;
    argv.push_back(ToLinuxPath(args[0]));
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(ToUtf8(args[i]));
    *content = "[Desktop Entry]\nType=Application\nName=" + xdg::EscapeValue(ToUtf8(v.name)) +
               "\nExec=" + xdg::EscapeValue(xdg::QuoteExec(argv)) + "\nX-Kelo-Run-Value=" +
               xdg::EscapeValue(ToUtf8(v.name)) + "\nX-Kelo-Command=" + xdg::EscapeValue(ToUtf8(command)) +
               "\nX-GNOME-Autostart-enabled=true\n";
    return true;
}

bool FileHolds(const std::string& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return have == content;
}

bool IsOwnEntryName(const std::string& name) {
    const size_t p = sizeof kEntryPrefix - 1, x = sizeof kEntrySuffix - 1;
    return name.size() > p + x && name.compare(0, p, kEntryPrefix) == 0 &&
           name.compare(name.size() - x, x, kEntrySuffix) == 0;
}

// Makes the autostart folder hold exactly one entry for each command under the
// Run key, and none of ours for anything else: the registry is what counts, so a
// crash between the two writes is mended here. Returns false when the entry of
// the value named (folded) mustHold could not be written.
bool ReconcileRunMirror(const Key& run, const std::wstring* mustHold) {
    const std::string dir = AutostartFolder();
    std::map<std::string, std::string> wanted;  // file name -> content
    bool ok = true;
    for (const auto& [folded, v] : run.values) {
        std::string content;
        if (EntryContent(v, &content)) wanted[AutostartFileName(v.name)] = content;
    }
    if (!wanted.empty()) {
        mkdir(xdg::ConfigHome().c_str(), 0700);
        mkdir(dir.c_str(), 0755);
    }
    for (const auto& [name, content] : wanted) {
        const std::string file = dir + "/" + name;
        if (FileHolds(file, content)) continue;
        if (!xdg::WriteFileAtomically(file, content)) {
            for (const auto& [folded, v] : run.values)
                if (mustHold && folded == *mustHold && AutostartFileName(v.name) == name) ok = false;
        }
    }
    if (mustHold && !ok) return false;
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> stale;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (IsOwnEntryName(name) && !wanted.count(name)) stale.push_back(name);
        }
        closedir(d);
        for (const std::string& name : stale) unlink((dir + "/" + name).c_str());
    }
    return ok;
}

// One registry operation: the file is locked, read, changed and written back.
class Transaction {
public:
    Transaction() : path_(RegistryFile()) {
        std::string dir = path_.substr(0, path_.rfind('/'));
        mkdir(xdg::ConfigHome().c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        lockFd_ = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ >= 0) flock(lockFd_, LOCK_EX);
        static bool started = false;
        const bool first = !started;
        if (first) {
            // Writes killed before their rename, in this process's first call.
            started = true;
            RemoveLeftoverTemporaries(dir);
            RemoveLeftoverTemporaries(AutostartFolder());
        }
        ok_ = Load(path_, &store_);
        if (ok_ && first) {
            // A process killed between a Run value and its entry: mended at the
            // next start of any program that uses the registry, whatever key it opens.
            auto run = store_.find(FoldCase(kRunKey));
            if (run != store_.end()) ReconcileRunMirror(run->second, nullptr);
        }
        if (ok_ && Seed(store_)) dirty_ = true;
    }
    ~Transaction() {
        Commit();
        if (lockFd_ >= 0) close(lockFd_);
    }
    bool ok() const { return ok_; }
    Store& store() { return store_; }
    void Changed() { dirty_ = true; }
    // Nothing of this operation is written.
    void Discard() { dirty_ = false; }
    // Writes what changed; false when it could not be written. A file that
    // failed to load is never written over.
    bool Commit() {
        if (!ok_) return false;
        if (!dirty_) return true;
        dirty_ = false;
        return xdg::WriteFileAtomically(path_, Serialize(store_), 0600);
    }

private:
    std::string path_;
    int lockFd_ = -1;
    bool ok_ = false;
    bool dirty_ = false;
    Store store_;
};

struct OpenKey {
    std::wstring path;
    REGSAM access;
};

std::mutex g_keysMutex;
std::map<std::uintptr_t, OpenKey> g_keys;
std::uintptr_t g_nextKey = 0x2000;
std::mutex g_processMutex;  // one transaction at a time in this process (flock is per open file)

const wchar_t* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return L"HKEY_USERS";
    if (key == HKEY_CURRENT_CONFIG) return L"HKEY_CURRENT_CONFIG";
    return nullptr;
}

bool Resolve(HKEY key, OpenKey* out) {
    if (const wchar_t* root = RootName(key)) {
        *out = OpenKey{root, KEY_ALL_ACCESS};
        return true;
    }
    std::lock_guard<std::mutex> lock(g_keysMutex);
    auto it = g_keys.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_keys.end()) return false;
    *out = it->second;
    return true;
}

std::wstring Join(const std::wstring& base, const wchar_t* sub) {
    std::wstring s = sub ? sub : L"";
    while (!s.empty() && s.front() == L'\\') s.erase(s.begin());
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    return s.empty() ? base : base + L"\\" + s;
}

bool IsRunKey(const std::wstring& path) { return FoldCase(path) == FoldCase(kRunKey); }

}  // namespace

std::string RegistryFilePath() { return RegistryFile(); }

std::vector<std::wstring> SplitRunCommand(const std::wstring& command) {
    // The rules of every argument after the program's name apply to the name too.
    std::vector<std::wstring> args = SplitCommandLine(L"x " + command);
    args.erase(args.begin());
    return args;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    OpenKey base;
    if (!Resolve(key, &base)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    std::wstring path = Join(base.path, subKey);
    {
        std::lock_guard<std::mutex> plock(g_processMutex);
        Transaction t;
        if (!t.ok()) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        auto it = t.store().find(FoldCase(path));
        if (it == t.store().end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        if (IsRunKey(path)) ReconcileRunMirror(it->second, nullptr);
    }
    std::lock_guard<std::mutex> lock(g_keysMutex);
    std::uintptr_t h = g_nextKey;
    g_nextKey += 4;
    g_keys[h] = OpenKey{path, access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
    *result = reinterpret_cast<HKEY>(h);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_keysMutex);
    return g_keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                : static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, BYTE* data, LPDWORD dataSize) {
    OpenKey k;
    if (!Resolve(key, &k)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    if (!(k.access & KEY_QUERY_VALUE)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    if (data && !dataSize) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    Value v;
    const std::wstring folded = FoldCase(name ? name : L"");
    std::wstring browser;
    // The desktop's choice of browser as it is now: the user may change it at any
    // time. Asking may take seconds, so it is asked before the registry is locked.
    if (folded.empty() && FoldCase(k.path) == FoldCase(kHttpCommandKey)) browser = PlatformBrowserCommand();
    {
        std::lock_guard<std::mutex> plock(g_processMutex);
        Transaction t;
        auto it = t.store().find(FoldCase(k.path));
        if (it == t.store().end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        auto vit = it->second.values.find(folded);
        if (!browser.empty()) {
            v.type = REG_SZ;
            v.data = WideData(browser);
        } else if (vit != it->second.values.end()) {
            v = vit->second;
        } else {
            return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        }
    }
    if (type) *type = v.type;
    DWORD need = static_cast<DWORD>(v.data.size());
    if (!data) {
        if (dataSize) *dataSize = need;
        return ERROR_SUCCESS;
    }
    DWORD have = *dataSize;
    *dataSize = need;
    if (have < need) return static_cast<LSTATUS>(ERROR_MORE_DATA);
    std::memcpy(data, v.data.data(), need);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    OpenKey k;
    if (!Resolve(key, &k)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    if (!(k.access & KEY_SET_VALUE)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    if (dataSize && !data) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    Value v;
    v.name = name ? name : L"";
    v.type = type;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Whole characters up to the first NUL; a missing NUL is added.
        size_t n = dataSize / sizeof(wchar_t);
        std::wstring w(reinterpret_cast<const wchar_t*>(data), n);
        size_t nul = w.find(L'\0');
        if (nul != std::wstring::npos) w.resize(nul);
        v.data = WideData(w);
    } else {
        v.data.assign(data, data + dataSize);
    }
    {
        std::lock_guard<std::mutex> plock(g_processMutex);
        Transaction t;
        if (!t.ok()) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        auto it = t.store().find(FoldCase(k.path));
        if (it == t.store().end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        const Key before = it->second;
        const std::wstring folded = FoldCase(v.name);
        it->second.values[folded] = v;
        // The entry first: a Run value is only written when it really starts at
        // login, and a crash before the commit leaves an entry that the next
        // opening of the key removes.
        const bool run = IsRunKey(k.path);
        if (run && !ReconcileRunMirror(it->second, &folded)) {
            ReconcileRunMirror(before, nullptr);
            t.Discard();
            return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        }
        t.Changed();
        if (!t.Commit()) {
            if (run) ReconcileRunMirror(before, nullptr);
            return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        }
    }
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    OpenKey k;
    if (!Resolve(key, &k)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    if (!(k.access & KEY_SET_VALUE)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> plock(g_processMutex);
    Transaction t;
    if (!t.ok()) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    auto it = t.store().find(FoldCase(k.path));
    if (it == t.store().end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    const bool run = IsRunKey(k.path);
    auto vit = it->second.values.find(FoldCase(name ? name : L""));
    if (vit == it->second.values.end()) {
        // An entry left by a crash goes all the same: a remove always removes it.
        if (run) ReconcileRunMirror(it->second, nullptr);
        return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    }
    it->second.values.erase(vit);
    t.Changed();
    if (!t.Commit()) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    if (run) ReconcileRunMirror(it->second, nullptr);
    return ERROR_SUCCESS;
}

}  // namespace win
