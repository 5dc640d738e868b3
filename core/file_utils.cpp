#include "core/file_utils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "platform/win32/error.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"

namespace {

std::atomic<unsigned> g_copyCounter{0};

bool Fail(win::DWORD error) {
    win::SetLastError(error);
    return false;
}

// The folder entry a path names: its folder with every link in it resolved, then
// its own name. Two paths that give the same entry are one file, whatever their
// spelling; two hard links to one file are two entries.
std::string EntryOf(const std::wstring& path) {
    const std::filesystem::path p(win::ToLinuxPath(path));
    if (p.empty() || !p.has_filename()) return p.string();
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::canonical(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."), ec);
    if (ec) return p.string();
    return (folder / p.filename()).string();
}

}  // namespace

int GetFileAccessState(const std::wstring& path) {
    if (win::_waccess_s(path.c_str(), 0) != 0) return FILE_ACCESS_MISSING;
    if (win::_waccess_s(path.c_str(), 2) != 0) return FILE_ACCESS_READ_ONLY;
    return FILE_ACCESS_WRITABLE;
}

std::wstring JoinPath(const std::wstring& folder, const wchar_t* name) {
    std::wstring out = folder;
    if (out.empty() || (out.back() != L'\\' && out.back() != L'/')) out += L'\\';
    if (name) out += name;
    return out;
}

bool CopyFileByChunks(const std::wstring& destination, const std::wstring& source, bool failIfExists) {
    if (failIfExists && win::_waccess_s(destination.c_str(), 0) == 0) return Fail(win::ERROR_FILE_EXISTS);
    if (win::_waccess_s(source.c_str(), 0) != 0) return Fail(win::ERROR_FILE_NOT_FOUND);
    FILE* in = nullptr;
    win::errno_t e = win::_wfopen_s(&in, source.c_str(), L"rb");
    if (e != 0 || !in) return Fail(win::ErrorFromErrno(e));
    std::wstring temp = destination + L".copy" + std::to_wstring(win::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(g_copyCounter++);
    FILE* out = nullptr;
    e = win::_wfopen_s(&out, temp.c_str(), L"wb");
    if (e != 0 || !out) {
        std::fclose(in);
        return Fail(win::ErrorFromErrno(e));
    }
    std::vector<char> chunk(65536);
    win::DWORD error = win::ERROR_SUCCESS;
    for (;;) {
        size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n > 0 && std::fwrite(chunk.data(), 1, n, out) != n) {
            error = win::ERROR_WRITE_FAULT;
            break;
        }
        if (n < chunk.size()) {
            // A short read is the end only when the stream says so; an error is no end.
            if (std::ferror(in)) error = win::ERROR_READ_FAULT;
            break;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && error == win::ERROR_SUCCESS) error = win::ERROR_WRITE_FAULT;
    if (error == win::ERROR_SUCCESS &&
        !win::MoveFileExW(temp.c_str(), destination.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
        error = win::GetLastError();
    }
    if (error != win::ERROR_SUCCESS) {
        win::DeleteFileW(temp.c_str());
        return Fail(error);
    }
    return true;
}

bool MoveFileByCopy(const std::wstring& destination, const std::wstring& source) {
    // Both names may reach the same file (case, separators, "..", a linked folder):
    // it is already where it should be, and deleting the source would delete the
    // only copy.
    const std::string from = EntryOf(source);
    if (!from.empty() && from == EntryOf(destination) && win::_waccess_s(source.c_str(), 0) == 0) return true;
    if (!CopyFileByChunks(destination, source, false)) {
        LogError((L"moveFile 文件移动失败, 错误码" + std::to_wstring(win::GetLastError())).c_str());
        return false;
    }
    if (!win::DeleteFileW(source.c_str())) {
        LogError((L"moveFile 文件删除失败, 错误码" + std::to_wstring(win::GetLastError())).c_str());
        return false;
    }
    return true;
}

bool ReadOutsideFile(const std::wstring& path, std::uint64_t limit, const wchar_t* what, std::string& out) {
    const win::FileReadStatus status = win::ReadRegularFile(path.c_str(), limit, out);
    if (status == win::FileReadStatus::Ok) return true;
    std::wstring reason = win::FileReadReason(status);
    if (status == win::FileReadStatus::TooLarge) reason = L"larger than " + std::to_wstring(limit) + L" bytes";
    LogWarn((std::wstring(what ? what : L"File") + L" not read (" + reason + L"): " + win::ShownPath(path)).c_str());
    return false;
}
