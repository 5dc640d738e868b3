#include "core/text_file.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "core/log.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/text.h"

void ScrambleBuffer(unsigned char* data, size_t length) {
    if (!data) return;
    // The key is made here rather than kept as a text anywhere in the program.
    unsigned char key[2];
    key[0] = static_cast<unsigned char>('A' + 25);  // 'Z'
    key[1] = static_cast<unsigned char>('A' + 16);  // 'Q'
    for (size_t i = 0; i < length; ++i) data[i] ^= key[i % 2];
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    if (text.empty()) return lines;
    std::wstring cur;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c > 0x1F || c == L'\t') {
            cur.push_back(c);
        }
    }
    lines.push_back(cur);
    return lines;
}

namespace {

bool IsReadOnlyMode(const wchar_t* mode) { return mode && mode[0] == L'r' && !std::wcschr(mode, L'+'); }

}  // namespace

std::wstring LinkedFile(const std::wstring& path) {
    std::string at = win::ToLinuxPath(path);
    if (at.empty()) return path;
    bool linked = false;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) || error) break;
        std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) break;
        if (target.is_relative()) target = std::filesystem::path(at).parent_path() / target;
        at = target.lexically_normal().string();
        linked = true;
    }
    return linked ? win::ToWindowsPath(at) : path;
}

bool IsLink(const std::wstring& path) {
    const std::string at = win::ToLinuxPath(path);
    std::error_code error;
    return !at.empty() && std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) && !error;
}

std::wstring LinkedOwnFile(const std::wstring& path) {
    if (!IsLink(path)) return path;
    const std::wstring file = LinkedFile(path);
    if (win::IsOwnRegularFile(file.c_str())) return file;
    // A link whose file is not there yet (a dotfile manager's, or one whose file
    // was just kept aside) may have it made, in a folder of the user's.
    if (win::_waccess_s(file.c_str(), 0) != 0 && !IsLink(file)) {
        const size_t slash = file.find_last_of(L"\\/");
        if (slash != std::wstring::npos && win::IsOwnFolder(file.substr(0, slash + 1).c_str())) return file;
    }
    return std::wstring();
}

bool ReplaceFileBytes(const std::wstring& given, const std::string& bytes, bool scrambled) {
    if (given.empty()) return false;
    // A link (a dotfile manager's) stays: the file it leads to is the one replaced,
    // but only a file of the user's. A link to a folder, a device or another's
    // file would have the write land there.
    const std::wstring path = LinkedOwnFile(given);
    if (path.empty()) {
        LogError((L"File not written, it is a link to no file of the user's: " + win::ShownPath(given)).c_str());
        return false;
    }
    const std::wstring temp = win::TemporaryFileNameFor(path);
    {
        CTextFile file(temp.c_str(), CTextFile::kWriteMode, scrambled);
        if (!file.IsOpen()) return false;  // "File open error" is logged
        // Who may read the file stays as it was (a file the user keeps private
        // stays private), before any byte is in the new one.
        if (win::_waccess_s(path.c_str(), 0) == 0 && !win::CopyFileOwnerAndMode(path.c_str(), temp.c_str())) {
            LogError((L"File not written, its access rights could not be kept: " + win::ShownPath(given)).c_str());
            file.Close();
            win::DeleteFileW(temp.c_str());
            return false;
        }
        if (!file.AppendBytes(bytes) || !file.Close()) {
            win::DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!win::MoveFileExW(temp.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
        win::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

CTextFile::CTextFile(const wchar_t* path, const wchar_t* mode, bool scrambled) : scrambled_(scrambled) {
    if (!path || !mode) {
        LogError(L"File open error");
        return;
    }
    if (IsReadOnlyMode(mode)) {
        path_ = path;
        const win::FileReadStatus status = ReadBounded(bytes_);
        if (status == win::FileReadStatus::Ok) {
            held_ = true;
            return;
        }
        path_.clear();
        if (refused_) return;  // logged with its reason
        if (status == win::FileReadStatus::Missing) {
            // A missing file in an existing folder simply has no text yet.
            std::wstring p(path);
            size_t slash = p.find_last_of(L"\\/");
            std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : p.substr(0, slash + 1);
            if (win::_waccess_s(folder.c_str(), 0) == 0) {
                missing_ = true;
                return;
            }
        }
        LogError(L"File open error");
        return;
    }
    FILE* f = nullptr;
    win::errno_t e = win::_wfopen_s(&f, path, mode);
    if (e != 0 || !f) {
        LogError(L"File open error");
        return;
    }
    if (std::wcschr(mode, L'+') && (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) > static_cast<long>(kMaxBytes))) {
        // Opened to be read, too: one the reader would refuse is not opened, so
        // that no caller takes it for an empty file.
        std::fclose(f);
        refused_ = true;
        LogError((L"File not read (larger than " + std::to_wstring(kMaxBytes) + L" bytes): " + win::ShownPath(path))
                     .c_str());
        return;
    }
    stream_ = f;
    path_ = path;
}

win::FileReadStatus CTextFile::ReadBounded(std::string& bytes) {
    const win::FileReadStatus status = win::ReadRegularFile(path_.c_str(), kMaxBytes, bytes);
    if (status == win::FileReadStatus::NotRegular || status == win::FileReadStatus::TooLarge) {
        refused_ = true;
        const std::wstring reason = status == win::FileReadStatus::TooLarge
                                        ? L"larger than " + std::to_wstring(kMaxBytes) + L" bytes"
                                        : std::wstring(win::FileReadReason(status));
        LogError((L"File not read (" + reason + L"): " + win::ShownPath(path_)).c_str());
    }
    return status;
}

CTextFile::~CTextFile() { Close(); }

bool CTextFile::Close() {
    if (!stream_) return true;
    bool ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return ok;
}

CTextFile::ReadStatus CTextFile::ReadRaw(std::string& out) {
    std::string buf;
    if (held_) {
        buf = bytes_;
    } else if (stream_) {
        // What this object appended must be in the file before it is read back.
        if (std::fflush(stream_) != 0) return ReadStatus::ReadError;
        const win::FileReadStatus status = ReadBounded(buf);
        if (refused_) return ReadStatus::Refused;
        if (status != win::FileReadStatus::Ok) return ReadStatus::ReadError;
    } else {
        return missing_ ? ReadStatus::Empty : refused_ ? ReadStatus::Refused : ReadStatus::Closed;
    }
    if (buf.empty()) return ReadStatus::Empty;
    if (scrambled_) ScrambleBuffer(reinterpret_cast<unsigned char*>(&buf[0]), buf.size());
    size_t start = 0;
    auto skipBlanks = [&] {
        while (start < buf.size() && static_cast<unsigned char>(buf[start]) < 0x21) ++start;
    };
    skipBlanks();
    // An editor's UTF-8 byte-order mark is no text of the file.
    if (buf.compare(start, 3, "\xEF\xBB\xBF") == 0) {
        start += 3;
        skipBlanks();
    }
    if (start >= buf.size()) return ReadStatus::Empty;
    out.assign(buf, start, std::string::npos);
    return ReadStatus::Ok;
}

CTextFile::ReadStatus CTextFile::ReadText(std::wstring& out) {
    std::string raw;
    ReadStatus s = ReadRaw(raw);
    if (s != ReadStatus::Ok) return s;
    std::wstring w;
    if (!win::CrtToWide(raw, w)) return ReadStatus::DecodeError;
    out.swap(w);
    return ReadStatus::Ok;
}

std::vector<std::wstring> CTextFile::ReadLines() {
    std::wstring text;
    if (ReadText(text) != ReadStatus::Ok) return {};
    return SplitLines(text);
}

bool CTextFile::ReadAll(std::string& out) {
    std::string raw;
    if (ReadRaw(raw) != ReadStatus::Ok) return false;
    out.swap(raw);
    return true;
}

bool CTextFile::AppendBytes(const std::string& bytes) {
    if (!stream_) return false;
    if (std::fseek(stream_, 0, SEEK_END) != 0) return false;
    if (bytes.empty()) return true;
    std::string buf(bytes);
    if (scrambled_) ScrambleBuffer(reinterpret_cast<unsigned char*>(&buf[0]), buf.size());
    if (std::fwrite(buf.data(), 1, buf.size(), stream_) != buf.size()) return false;
    return std::fflush(stream_) == 0;
}

bool CTextFile::Append(char* text) {
    if (!stream_ || !text) return false;
    if (std::fseek(stream_, 0, SEEK_END) != 0) return false;
    size_t n = std::strlen(text);
    if (scrambled_) ScrambleBuffer(reinterpret_cast<unsigned char*>(text), n);
    if (std::fwrite(text, 1, n, stream_) != n) return false;
    return std::fflush(stream_) == 0;
}

bool CTextFile::WriteText(const std::wstring& text) {
    if (!stream_ || text.empty()) return false;
    std::string narrow;
    if (!win::WideToCrt(text, narrow)) return false;
    return AppendBytes(narrow);
}
