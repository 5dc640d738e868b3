#include "core/text_file.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "core/log.h"
#include "platform/win32/files.h"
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

bool ReplaceFileBytes(const std::wstring& path, const std::string& bytes, bool scrambled) {
    if (path.empty()) return false;
    const std::wstring temp = win::TemporaryFileNameFor(path);
    {
        CTextFile file(temp.c_str(), CTextFile::kWriteMode, scrambled);
        if (!file.IsOpen()) return false;  // "File open error" is logged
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
    FILE* f = nullptr;
    win::errno_t e = win::_wfopen_s(&f, path, mode);
    if (e != 0 || !f) {
        if (e == ENOENT && IsReadOnlyMode(mode)) {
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
    stream_ = f;
    path_ = path;
}

CTextFile::~CTextFile() { Close(); }

bool CTextFile::Close() {
    if (!stream_) return true;
    bool ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return ok;
}

CTextFile::ReadStatus CTextFile::ReadRaw(std::string& out) {
    if (!stream_) return missing_ ? ReadStatus::Empty : ReadStatus::Closed;
    if (std::fseek(stream_, 0, SEEK_END) != 0) return ReadStatus::ReadError;
    long n = std::ftell(stream_);
    if (n < 0) return ReadStatus::ReadError;
    if (n == 0) return ReadStatus::Empty;
    if (std::fseek(stream_, 0, SEEK_SET) != 0) return ReadStatus::ReadError;
    std::string buf(static_cast<size_t>(n), '\0');
    size_t got = std::fread(&buf[0], 1, buf.size(), stream_);
    if (got != buf.size()) return ReadStatus::ReadError;
    if (scrambled_) ScrambleBuffer(reinterpret_cast<unsigned char*>(&buf[0]), buf.size());
    size_t start = 0;
    while (start < buf.size() && static_cast<unsigned char>(buf[start]) < 0x21) ++start;
    size_t end = buf.find('\0', start);
    if (end == std::string::npos) end = buf.size();
    if (start >= end) return ReadStatus::Empty;
    out.assign(buf, start, end - start);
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
