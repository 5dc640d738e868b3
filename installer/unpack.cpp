#include "installer/unpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <minizip/unzip.h>

#include "core/file_utils.h"
#include "core/log.h"
#include "installer/program_names.h"
#include "platform/win32/error.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/resources.h"
#include "platform/win32/clock.h"

namespace {

constexpr win::DWORD kFolderEntryAttributes = 0x90;
constexpr size_t kChunk = 16384;

std::mutex g_checkMutex;
std::function<bool(const std::wstring&)> g_check;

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

// A Unix mode stored with the entry (the high half of its attributes) keeps a
// program runnable after unpacking.
void ApplyUnixMode(const std::wstring& path, uLong externalAttributes) {
    const unsigned mode = static_cast<unsigned>(externalAttributes >> 16) & 0777;
    if (mode & 0111) ::chmod(win::ToLinuxPath(path).c_str(), mode | 0200);
}

// Writes the archive's current entry to path. Unlike the archive layer's own file
// creation, an existing read-only file is made writable and replaced.
int UnzipItemToFile(unzFile zip, const std::wstring& path, uLong externalAttributes) {
    const win::DWORD attributes = (externalAttributes & 0xFFFF & ~win::FILE_ATTRIBUTE_READONLY) != 0
                                      ? static_cast<win::DWORD>(externalAttributes & 0xFFFF) & ~win::FILE_ATTRIBUTE_READONLY
                                      : win::FILE_ATTRIBUTE_NORMAL;
    const size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos) EnsureDirectory(path.substr(0, slash));
    auto create = [&] {
        return win::CreateFileW(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                attributes, nullptr);
    };
    win::HANDLE file = create();
    if (file == win::INVALID_HANDLE_VALUE && win::GetLastError() == win::ERROR_ACCESS_DENIED) {
        const win::DWORD old = win::GetFileAttributesW(path.c_str());
        if (old != win::INVALID_FILE_ATTRIBUTES)
            win::SetFileAttributesW(path.c_str(), old & ~win::FILE_ATTRIBUTE_READONLY);
        win::DeleteFileW(path.c_str());
        file = create();
    }
    if (file == win::INVALID_HANDLE_VALUE) {
        LogError((Format(L"文件%s创建失败, 错误码", path) + std::to_wstring(win::GetLastError())).c_str());
        return UNZIP_CANNOT_CREATE;
    }
    int result = UNZIP_OK;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        result = UNZIP_CORRUPT;
    } else {
        std::vector<char> buffer(kChunk);
        for (;;) {
            const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n < 0) {
                result = UNZIP_CORRUPT;
                break;
            }
            if (n == 0) break;
            win::DWORD written = 0;
            if (!win::WriteFile(file, buffer.data(), static_cast<win::DWORD>(n), &written, nullptr) ||
                written != static_cast<win::DWORD>(n)) {
                result = UNZIP_WRITE_FAILED;
                break;
            }
        }
        // A damaged entry shows here, as a failed check of its CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK && result == UNZIP_OK) result = UNZIP_CORRUPT;
    }
    win::CloseHandle(file);
    if (result == UNZIP_OK) ApplyUnixMode(path, externalAttributes);
    return result;
}

bool IsRootedFolder(const std::wstring& path) {
    if (path.empty()) return false;
    if (path[0] == L'/') return true;  // a Linux path is absolute
    return path.size() >= 2 && path[1] == L':';
}

}  // namespace

void SlashesToBackslashes(std::wstring& text) { std::replace(text.begin(), text.end(), L'/', L'\\'); }

bool EnsureDirectory(const std::wstring& path) {
    if (path.empty()) return false;
    win::WIN32_FIND_DATAW found{};
    win::HANDLE find = win::FindFirstFileW(path.c_str(), &found);
    if (find != win::INVALID_HANDLE_VALUE) {
        win::FindClose(find);
        return true;
    }
    if (!IsRootedFolder(path)) return false;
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

int UnzipResourceToFolder(const void* bytes, const std::wstring& folder, size_t size) {
    int result = UNZIP_NOT_STARTED;
    if (!bytes || folder.empty() || size == 0) return result;
    if (!EnsureDirectory(folder)) return result;
    MemoryArchive memory{static_cast<const unsigned char*>(bytes), size, 0};
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = &memory;
    unzFile zip = unzOpen2_64("payload", &funcs);
    if (!zip) return result;
    result = UNZIP_OK;
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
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
        const bool folderEntry = (info.external_fa & 0xFF) == kFolderEntryAttributes ||
                                 (!name.empty() && name.back() == L'/');
        SlashesToBackslashes(name);
        const std::wstring path = JoinPath(folder, name.c_str());
        if (folderEntry) {
            if (!EnsureDirectory(path)) {
                result = UNZIP_CANNOT_CREATE;
                break;
            }
            continue;
        }
        result = UnzipItemToFile(zip, path, info.external_fa);
        if (result != UNZIP_OK) {
            LogError(Format(L"解压子文件%s失败", name).c_str());
            break;
        }
        for (int retries = 0; !ExtractedFileExists(path) && retries <= kUnzipRetries;) {
            LogWarn(Format(L"解压文件%s未成功，重试", name).c_str());
            UnzipItemToFile(zip, path, info.external_fa);
            if (++retries == kUnzipRetries) LogError(Format(L"解压文件%s不成功", name).c_str());
        }
        LogInfo(Format(L"完成解压文件%s", name).c_str());
    }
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

bool WriteWholeFile(const std::wstring& path, const Resource& bytes) {
    FILE* f = nullptr;
    if (win::_wfopen_s(&f, path.c_str(), L"wb") != 0 || !f) return false;
    const bool ok = std::fwrite(bytes.data, 1, bytes.size, f) == bytes.size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

unsigned InstallThreadProc(InstallContext* context) {
    win::Sleep(1000);
    std::lock_guard<std::mutex> guard(context->lock);
    auto fail = [&](const std::wstring& line) {
        LogError(line.c_str());
        if (context->unpackFailure.empty()) context->unpackFailure = line;
    };
    const Resource program = FindPayload(201, L"ZIP");
    const int programResult = program.data ? UnzipResourceToFolder(program.data, context->installFolder, program.size)
                                           : UNZIP_NOT_STARTED;
    if (programResult != UNZIP_OK)
        fail(L"程序文件解压失败, 错误码" + std::to_wstring(programResult) + L", 路径" + context->installFolder);

    wchar_t appData[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE);
    const std::wstring userFolder = ProgramFolder(appData);
    if (win::_waccess_s((userFolder + L"\\data\\kelolocal.sqlite").c_str(), 0) != 0) {
        const Resource user = FindPayload(202, L"ZIP");
        const int userResult = user.data ? UnzipResourceToFolder(user.data, appData, user.size) : UNZIP_NOT_STARTED;
        if (userResult != UNZIP_OK)
            fail(L"用户文件解压失败, 错误码" + std::to_wstring(userResult) + L", 路径" + std::wstring(appData));
    }

    const Resource defaults = FindPayload(169, L"ZQ");
    for (const std::wstring& folder : {userFolder, ProgramFolder(context->installFolder)}) {
        EnsureDirectory(folder);
        if (!defaults.data || !WriteWholeFile(folder + L"\\default.zq", defaults))
            fail(L"默认设置文件写入失败, 路径" + folder + L"\\default.zq");
    }
    context->unpackState = context->unpackFailure.empty() ? UnpackState::Succeeded : UnpackState::Failed;
    return 0;
}

void SetExtractedFileCheck(std::function<bool(const std::wstring& path)> check) {
    std::lock_guard<std::mutex> guard(g_checkMutex);
    g_check = std::move(check);
}
