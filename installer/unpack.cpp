#include "installer/unpack.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <minizip/unzip.h>

#include "core/file_replace.h"
#include "core/file_utils.h"
#include "core/install_manifest.h"
#include "core/key_value_file.h"
#include "core/log.h"
#include "core/program_names.h"
#include "platform/win32/error.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"
#include "platform/win32/clock.h"

namespace {

constexpr win::DWORD kFolderEntryAttributes = 0x90;
constexpr size_t kChunk = 16384;

std::mutex g_checkMutex;
std::function<bool(const std::wstring&)> g_check;
std::function<win::DWORD(const std::wstring&)> g_writeCheck;

// 0 when the write may go to the system.
win::DWORD InjectedWriteError(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(g_checkMutex);
    return g_writeCheck ? g_writeCheck(path) : 0;
}

bool ExtractedFileExists(const std::wstring& path) {
    {
        std::lock_guard<std::mutex> guard(g_checkMutex);
        if (g_check) return g_check(path);
    }
    return GetFileAccessState(path) != FILE_ACCESS_MISSING;
}

std::wstring Format(const wchar_t* pattern, const std::wstring& a) {
    std::wstring text = pattern;
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, a);
    return text;
}

// The archive is read straight from the resource's memory.
struct MemoryArchive {
    const unsigned char* data;
    ZPOS64_T size;
    ZPOS64_T pos;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemoryArchive*>(stream);
    const ZPOS64_T n = std::min<ZPOS64_T>(size, m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return static_cast<uLong>(n);
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryArchive*>(stream)->pos; }
long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemoryArchive*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = m->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    if (base + offset > m->size) return -1;
    m->pos = base + offset;
    return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// The archive read from memory, which must outlive it; null when it is none.
unzFile OpenMemoryArchive(MemoryArchive* memory) {
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = memory;
    return unzOpen2_64("payload", &funcs);
}

// The Unix mode stored with an entry (the high half of its attributes).
constexpr unsigned kTypeMask = 0170000;
constexpr unsigned kRegularType = 0100000;
constexpr unsigned kFolderType = 0040000;
unsigned UnixMode(uLong externalAttributes) { return static_cast<unsigned>(externalAttributes >> 16); }

// The permission bits a file gets: the entry's own, or those of a plain file
// where the archive stores none; the umask takes its part when it is made.
unsigned FileMode(uLong externalAttributes) {
    const unsigned mode = UnixMode(externalAttributes) & 0777;
    return mode != 0 ? mode : 0666;
}

// Writes the archive's current entry to path by replacing whatever stands there;
// why a write or the file's making failed goes to error.
int UnzipItemToFile(unzFile zip, const std::wstring& path, uLong externalAttributes, win::DWORD& error) {
    int result = UNZIP_OK;
    const bool replaced = ReplaceFileByRename(path, FileMode(externalAttributes), [&](win::HANDLE file) {
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            result = UNZIP_CORRUPT;
            return false;
        }
        std::vector<char> buffer(kChunk);
        for (;;) {
            const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n < 0) {
                result = UNZIP_CORRUPT;
                break;
            }
            if (n == 0) break;
            win::DWORD written = 0;
            if (const win::DWORD injected = InjectedWriteError(path)) {
                error = injected;
                result = UNZIP_WRITE_FAILED;
                break;
            }
            if (!win::WriteFile(file, buffer.data(), static_cast<win::DWORD>(n), &written, nullptr) ||
                written != static_cast<win::DWORD>(n)) {
                error = win::GetLastError();
                result = UNZIP_WRITE_FAILED;
                break;
            }
        }
        // A damaged entry shows here, as a failed check of its CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK && result == UNZIP_OK) result = UNZIP_CORRUPT;
        return result == UNZIP_OK;
    });
    if (replaced) return UNZIP_OK;
    if (result != UNZIP_OK) return result;
    error = win::GetLastError();
    LogError((Format(L"文件%s创建失败, 错误码", win::ShownPath(path)) + std::to_wstring(win::GetLastError())).c_str());
    return UNZIP_CANNOT_CREATE;
}

// Makes the folders of relative (names between "\\") below base, which exists.
// Each folder made goes into the record; with a record, a folder that is a link
// is refused (UNZIP_LINKED_FOLDER, its line in the record).
int EnsureFolderBelow(const std::wstring& base, const std::wstring& relative, UnpackRecord* record) {
    std::wstring path = base;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        if (end > start) {
            path = JoinPath(path, relative.substr(start, end - start).c_str());
            if (win::CreateDirectoryW(path.c_str(), nullptr)) {
                if (record) record->created.push_back(relative.substr(0, end) + L"\\");
            } else if (win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
                if (record && record->error == 0) record->error = win::GetLastError();
                return UNZIP_CANNOT_CREATE;
            } else {
                // Every name up to here exists as given, so this is the entry itself.
                const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
                if (attributes == win::INVALID_FILE_ATTRIBUTES) return UNZIP_CANNOT_CREATE;
                if (record && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                    const std::wstring line = Format(L"文件夹%s是一个链接, 不向其中写入", win::ShownPath(path));
                    LogError(line.c_str());
                    if (record->refusal.empty()) record->refusal = line;
                    return UNZIP_LINKED_FOLDER;
                }
                if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) return UNZIP_CANNOT_CREATE;
            }
        }
        start = end + 1;
    }
    return UNZIP_OK;
}

}  // namespace

bool IsRootedFolder(const std::wstring& path) {
    if (path.empty()) return false;
    if (path[0] == L'/' || path[0] == L'\\') return true;  // a Linux path, or one on the current drive
    return path.size() >= 2 && win::IsAsciiLetter(path[0]) && path[1] == L':' &&
           (path.size() == 2 || path[2] == L'\\' || path[2] == L'/');
}

void SlashesToBackslashes(std::wstring& text) { std::replace(text.begin(), text.end(), L'/', L'\\'); }

bool EnsureDirectory(const std::wstring& path) {
    // A folder relative to wherever the installer was started is no place to
    // install to: nothing would find the program there.
    if (!IsRootedFolder(path)) return false;
    // Every folder is made by its exact name (one that is there stays): a folder
    // whose name differs only in case is something else's.
    std::vector<std::wstring> prefixes = {path};
    for (size_t at = path.find_last_of(L"\\/"); at != std::wstring::npos && at > 0;
         at = path.find_last_of(L"\\/", at - 1))
        prefixes.push_back(path.substr(0, at));
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) win::CreateDirectoryW(it->c_str(), nullptr);
    return true;
}

bool IsSafeEntryName(const std::wstring& name) {
    if (name.empty() || name[0] == L'/' || name[0] == L'\\') return false;
    if (name.size() >= 2 && name[1] == L':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, L"..") == 0) return false;
        start = end + 1;
    }
    return true;
}

int UnzipResourceToFolder(const void* bytes, const std::wstring& folder, size_t size, UnpackRecord* record) {
    int result = UNZIP_NOT_STARTED;
    if (!bytes || folder.empty() || size == 0) return result;
    if (!EnsureDirectory(folder)) return result;
    MemoryArchive memory{static_cast<const unsigned char*>(bytes), size, 0};
    unzFile zip = OpenMemoryArchive(&memory);
    if (!zip) return result;
    result = UNZIP_OK;
    int step = unzGoToFirstFile(zip);
    for (; step == UNZ_OK; step = unzGoToNextFile(zip)) {
        char rawName[1024] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) {
            result = UNZIP_CORRUPT;
            break;
        }
        std::wstring name = win::PathFromUtf8(rawName);
        if (!IsSafeEntryName(name)) {
            LogError(Format(L"压缩包条目%s指向目标文件夹之外, 拒绝解压", name).c_str());
            result = UNZIP_UNSAFE_ENTRY;
            break;
        }
        const unsigned type = UnixMode(info.external_fa) & kTypeMask;
        if (type != 0 && type != kRegularType && type != kFolderType) {
            LogError(Format(L"压缩包条目%s不是普通文件或文件夹, 拒绝解压", name).c_str());
            result = UNZIP_UNSAFE_ENTRY;
            break;
        }
        const bool folderEntry = (info.external_fa & 0xFF) == kFolderEntryAttributes || type == kFolderType ||
                                 (!name.empty() && name.back() == L'/');
        SlashesToBackslashes(name);
        while (!name.empty() && name.back() == L'\\') name.pop_back();
        const size_t slash = name.find_last_of(L'\\');
        result = EnsureFolderBelow(folder, folderEntry ? name : (slash == std::wstring::npos ? L"" : name.substr(0, slash)),
                                   record);
        if (result != UNZIP_OK) {
            LogError(Format(L"解压子文件%s失败", name).c_str());
            break;
        }
        if (record) record->entries.push_back(folderEntry ? name + L"\\" : name);
        if (folderEntry) continue;
        const std::wstring path = JoinPath(folder, name.c_str());
        win::DWORD error = 0;
        result = UnzipItemToFile(zip, path, info.external_fa, error);
        if (record && record->error == 0) record->error = error;
        if (result != UNZIP_OK) {
            LogError(Format(L"解压子文件%s失败", name).c_str());
            break;
        }
        if (record) record->created.push_back(name);
        bool appeared = ExtractedFileExists(path);
        for (int retries = 0; !appeared && retries <= kUnzipRetries;) {
            LogWarn(Format(L"解压文件%s未成功，重试", name).c_str());
            UnzipItemToFile(zip, path, info.external_fa, error);
            if (++retries == kUnzipRetries) LogError(Format(L"解压文件%s不成功", name).c_str());
            appeared = ExtractedFileExists(path);
        }
        LogInfo(Format(L"完成解压文件%s", name).c_str());
        // A file that is not there after the last try is a failed install.
        if (!appeared) {
            result = UNZIP_CANNOT_CREATE;
            break;
        }
    }
    // The list ends only at its end: a header that cannot be read is a damaged archive.
    if (result == UNZIP_OK && step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE) result = UNZIP_CORRUPT;
    unzClose(zip);
    return result;
}

namespace {

struct Resource {
    const void* data = nullptr;
    size_t size = 0;
};

Resource FindPayload(unsigned id, const wchar_t* type) {
    Resource r;
    win::HRSRC found = win::FindResourceW(nullptr, win::MAKEINTRESOURCEW(id), type);
    if (!found) return r;
    win::HGLOBAL loaded = win::LoadResource(nullptr, found);
    r.data = win::LockResource(loaded);
    r.size = win::SizeofResource(nullptr, found);
    return r;
}

// An entry of an unpacking into the install folder as the manifest names it:
// relative to the program folder, "/" between the names. False for one outside it.
bool ToManifestEntry(std::wstring entry, std::wstring& out) {
    const std::wstring prefix = std::wstring(kProductFolder) + L"\\";
    if (entry == prefix) {
        out = L"./";
        return true;
    }
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    out = entry.substr(prefix.size());
    std::replace(out.begin(), out.end(), L'\\', L'/');
    return true;
}

void AddManifestEntries(const std::vector<std::wstring>& entries, std::vector<std::wstring>& manifest) {
    for (const std::wstring& entry : entries) {
        std::wstring line;
        if (ToManifestEntry(entry, line) && std::find(manifest.begin(), manifest.end(), line) == manifest.end())
            manifest.push_back(line);
    }
}

// An earlier version's installation kept no list: it is taken for the
// installation's own when it holds the programs and nothing but names of the
// archive, so that removing it later leaves no folder behind.
bool IsEarlierInstallation(const std::vector<std::wstring>& present, const UnpackRecord& record) {
    std::vector<std::wstring> archive;
    AddManifestEntries(record.entries, archive);
    auto known = [&](const std::wstring& e) { return std::find(archive.begin(), archive.end(), e) != archive.end(); };
    auto has = [&](const wchar_t* e) { return std::find(present.begin(), present.end(), e) != present.end(); };
    // A list that could not be read is the installation's own too.
    auto ours = [&](const std::wstring& e) { return known(e) || e == kInstallManifestName; };
    return has(kKeloProgramName) && has(kUninstallProgramName) && std::all_of(present.begin(), present.end(), ours);
}

// The lines of an earlier list that name something of this archive (or the
// folder itself): the folder is the user's to write in, so nothing else on it is
// taken over.
std::vector<std::wstring> ShippedLines(const std::vector<std::wstring>& earlier, const UnpackRecord& record) {
    std::vector<std::wstring> archive;
    AddManifestEntries(record.entries, archive);
    std::vector<std::wstring> kept;
    for (const std::wstring& line : earlier)
        if (line == L"./" || std::find(archive.begin(), archive.end(), line) != archive.end()) kept.push_back(line);
    return kept;
}

// Removes what an unpacking made in the program folder that was not there
// before it: its files, then its folders (the deepest first) when left empty,
// and the program folder itself when the run made it and it is empty.
void TakeBack(const std::wstring& programFolder, const UnpackRecord& record, const std::vector<std::wstring>& present,
              bool folderThere) {
    std::vector<std::wstring> made;
    AddManifestEntries(record.created, made);
    auto before = [&](const std::wstring& e) { return std::find(present.begin(), present.end(), e) != present.end(); };
    std::vector<std::wstring> folders, stayed;
    // What this run made and could not take back stays; one already gone does not.
    auto taken = [&](const std::wstring& path, bool removed) {
        if (!removed && win::GetLastError() != win::ERROR_FILE_NOT_FOUND &&
            win::GetLastError() != win::ERROR_PATH_NOT_FOUND)
            stayed.push_back(path);
    };
    for (const std::wstring& entry : made) {
        if (entry == L"./" || before(entry)) continue;
        std::wstring native = entry;
        std::replace(native.begin(), native.end(), L'/', L'\\');
        const std::wstring path = JoinPath(programFolder, native.c_str());
        if (entry.back() == L'/') folders.push_back(path.substr(0, path.size() - 1));
        else taken(path, win::DeleteFileW(path.c_str()));
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    for (const std::wstring& folder : folders) taken(folder, win::RemoveDirectoryW(folder.c_str()));
    if (!folderThere) taken(programFolder, win::RemoveDirectoryW(programFolder.c_str()));
    if (stayed.empty()) {
        LogInfo((L"已撤回本次解压的程序文件, 路径" + win::ShownPath(programFolder)).c_str());
        return;
    }
    LogError((L"本次解压的程序文件有" + std::to_wstring(stayed.size()) + L"个未能撤回, 路径" +
              win::ShownPath(programFolder)).c_str());
    for (const std::wstring& path : stayed) LogError((L"未能撤回: " + win::ShownPath(path)).c_str());
}

// The installed kelo writes its autostart entry whenever its settings say so:
// the user's choice in the installer is what they say, in the installation's
// settings and in the user's own when there are some already.
bool WriteAutoStartChoice(const std::wstring& path, bool on) {
    CKeyValueFile file(path, true);
    if (file.Damaged()) return false;
    const std::wstring value = on ? L"true" : L"false";
    if (file.Get(L"AUTO_START") == value) return true;
    file.Set(L"AUTO_START", value);
    return file.Save(path);
}

}  // namespace

unsigned InstallThreadProc(InstallContext* context) {
    win::Sleep(1000);
    std::lock_guard<std::mutex> guard(context->lock);
    auto fail = [&](const std::wstring& line) {
        LogError(line.c_str());
        if (context->unpackFailure.empty()) context->unpackFailure = line;
    };
    const std::wstring programFolder = ProgramFolder(context->installFolder);
    // An earlier install's list goes on: what it made is the installation's too.
    std::vector<std::wstring> earlier;
    const bool listed = ReadInstallManifest(programFolder, earlier);
    const bool folderThere = win::GetFileAttributesW(programFolder.c_str()) != win::INVALID_FILE_ATTRIBUTES;
    const std::vector<std::wstring> present = ListFolderEntries(programFolder);
    UnpackRecord record;
    const Resource program = FindPayload(201, L"ZIP");
    const int programResult = program.data
                                  ? UnzipResourceToFolder(program.data, context->installFolder, program.size, &record)
                                  : UNZIP_NOT_STARTED;
    std::vector<std::wstring> manifest = ShippedLines(earlier, record);
    AddManifestEntries(record.created, manifest);
    if (!listed && programResult == UNZIP_OK && IsEarlierInstallation(present, record)) {
        manifest.push_back(L"./");
        for (const std::wstring& entry : present)
            if (std::find(manifest.begin(), manifest.end(), entry) == manifest.end()) manifest.push_back(entry);
    }
    if (!record.refusal.empty()) fail(record.refusal);
    if (programResult != UNZIP_OK) {
        // Half a program runs nowhere: what this run made goes, what an earlier
        // installation had stays, and so does its list.
        TakeBack(programFolder, record, present, folderThere);
        manifest.clear();
        const std::wstring why = record.error == win::ERROR_DISK_FULL       ? L"磁盘空间不足, "
                                 : record.error == win::ERROR_ACCESS_DENIED ? L"没有写入权限(文件夹只读或在只读的磁盘上), "
                                                                            : L"";
        fail(why + L"程序文件解压失败, 错误码" + std::to_wstring(programResult) + L", 路径" +
             win::ShownPath(context->installFolder));
    }

    wchar_t appData[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE);
    const std::wstring userFolder = ProgramFolder(appData);
    if (win::_waccess_s((userFolder + L"\\data\\kelolocal.sqlite").c_str(), 0) != 0) {
        const Resource user = FindPayload(202, L"ZIP");
        const int userResult = user.data ? UnzipResourceToFolder(user.data, appData, user.size) : UNZIP_NOT_STARTED;
        if (userResult != UNZIP_OK)
            fail(L"用户文件解压失败, 错误码" + std::to_wstring(userResult) + L", 路径" + win::ShownPath(appData));
    }

    const Resource defaults = FindPayload(169, L"ZQ");
    const bool programFolderReady = programResult == UNZIP_OK;
    EnsureDirectory(userFolder);
    const bool autostart = context->autostart;
    if (!defaults.data || !ReplaceFileWithBytes(userFolder + L"\\default.zq", 0666, defaults.data, defaults.size) ||
        !WriteAutoStartChoice(userFolder + L"\\default.zq", autostart))
        fail(L"默认设置文件写入失败, 路径" + win::ShownPath(userFolder + L"\\default.zq"));
    const std::wstring ownSettings = userFolder + L"\\user\\default.zq";
    if (win::_waccess_s(ownSettings.c_str(), 0) == 0 && !WriteAutoStartChoice(ownSettings, autostart))
        fail(L"设置文件写入失败, 路径" + win::ShownPath(ownSettings));
    // Nothing goes into a program folder that was refused or could not be made.
    if (programFolderReady) {
        if (!defaults.data || !ReplaceFileWithBytes(programFolder + L"\\default.zq", 0666, defaults.data, defaults.size) ||
            !WriteAutoStartChoice(programFolder + L"\\default.zq", autostart))
            fail(L"默认设置文件写入失败, 路径" + win::ShownPath(programFolder + L"\\default.zq"));
        else if (std::find(manifest.begin(), manifest.end(), L"default.zq") == manifest.end())
            manifest.push_back(L"default.zq");
    }
    // Last, so that a manifest names only what is in place.
    if (!manifest.empty() && !WriteInstallManifest(programFolder, manifest))
        fail(L"安装清单写入失败, 路径" + win::ShownPath(JoinPath(programFolder, kInstallManifestName)));
    context->unpackState = context->unpackFailure.empty() ? UnpackState::Succeeded : UnpackState::Failed;
    return 0;
}

void SetExtractedFileCheck(std::function<bool(const std::wstring& path)> check) {
    std::lock_guard<std::mutex> guard(g_checkMutex);
    g_check = std::move(check);
}

size_t LongestProgramFolder() {
    size_t longest = std::wstring(kProductFolder).size() + 1 + std::wstring(kInstallManifestName).size();
    const Resource program = FindPayload(201, L"ZIP");
    if (program.data) {
        MemoryArchive memory{static_cast<const unsigned char*>(program.data), program.size, 0};
        if (unzFile zip = OpenMemoryArchive(&memory)) {
            for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
                char rawName[1024] = {};
                unz_file_info64 info{};
                if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) break;
                longest = std::max(longest, win::PathFromUtf8(rawName).size());
            }
            unzClose(zip);
        }
    }
    // The path kelo is given for itself, and every path it builds from it, ends
    // below MAX_PATH.
    const size_t room = static_cast<size_t>(win::MAX_PATH) - 1;
    return room > longest + 1 ? room - longest - 1 : 0;
}

namespace {

// The form the programs see their own folder in.
std::wstring ProgramForm(const std::wstring& installFolder) {
    std::wstring folder = win::ToWindowsPathOfFile(win::ToLinuxPath(installFolder));
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

}  // namespace

bool ProgramPathsFit(const std::wstring& installFolder) { return ProgramForm(installFolder).size() <= LongestProgramFolder(); }

size_t LongestTypedFolder(const std::wstring& installFolder, const std::wstring& typed) {
    std::wstring text = typed;
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    const size_t longest = LongestProgramFolder(), form = ProgramForm(installFolder).size();
    const size_t more = form > text.size() ? form - text.size() : 0;
    return longest > more ? longest - more : 0;
}

void SetExtractedWriteCheck(std::function<win::DWORD(const std::wstring& path)> check) {
    std::lock_guard<std::mutex> guard(g_checkMutex);
    g_writeCheck = std::move(check);
}
