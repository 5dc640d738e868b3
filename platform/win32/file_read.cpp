/*
 * Loads a regular file, or just its start, into a string under a byte bound. The four public
 * readers differ only in the form of the path and in the head flag; ReadOpen does the work for
 * them. It opens the file, judges the open descriptor, and collects the bytes in a local string
 * that reaches the caller only on success.
 */
#include "platform/win32/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/paths.h"

namespace win {

namespace {

FileReadStatus ReadOpen(const std::string& path, std::uint64_t limit, bool head, std::string& out) {
    out.clear();
    if (path.empty()) return FileReadStatus::Missing;
    // With O_NONBLOCK a named pipe without a writer opens at once. O_NOCTTY keeps a terminal from
    // becoming the process's controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::Failed;
    struct stat st;
    FileReadStatus status = FileReadStatus::Ok;
    if (fstat(fd, &st) != 0) status = FileReadStatus::Failed;
    else if (!S_ISREG(st.st_mode)) status = FileReadStatus::NotRegular;
    else if (!head && static_cast<std::uint64_t>(st.st_size) > limit) status = FileReadStatus::TooLarge;
    std::string bytes;
    if (status == FileReadStatus::Ok) {
        // Read as it comes: the size measured above is no promise.
        char chunk[64 * 1024];
        for (;;) {
            // A whole read may take one byte past the limit, as proof of excess: with a limit of
            // 10, an 11th byte means TooLarge. A head read stops at exactly limit bytes.
            const std::uint64_t room = limit + (head ? 0 : 1) - bytes.size();
            if (room == 0) break;
            const ssize_t got = read(fd, chunk, room < sizeof chunk ? static_cast<size_t>(room) : sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                status = FileReadStatus::Failed;
                break;
            }
            if (got == 0) break;
            bytes.append(chunk, static_cast<size_t>(got));
        }
        // Catches a file that grew after fstat or that reports a size of 0 while holding data, as
        // many under /proc do.
        if (status == FileReadStatus::Ok && !head && bytes.size() > limit) status = FileReadStatus::TooLarge;
    }
    close(fd);
    if (status == FileReadStatus::Ok) out.swap(bytes);
    return status;
}

}  // namespace

FileReadStatus ReadRegularLinuxFile(const std::string& path, std::uint64_t limit, std::string& out) {
    return ReadOpen(path, limit, false, out);
}

FileReadStatus ReadRegularFile(LPCWSTR path, std::uint64_t limit, std::string& out) {
    return ReadOpen(path ? ToLinuxPath(path) : std::string(), limit, false, out);
}

FileReadStatus ReadRegularLinuxFileHead(const std::string& path, std::uint64_t count, std::string& out) {
    return ReadOpen(path, count, true, out);
}

FileReadStatus ReadRegularFileHead(LPCWSTR path, std::uint64_t count, std::string& out) {
    return ReadOpen(path ? ToLinuxPath(path) : std::string(), count, true, out);
}

const wchar_t* FileReadReason(FileReadStatus status) {
    switch (status) {
        case FileReadStatus::Ok: return L"read";
        case FileReadStatus::Missing: return L"missing";
        case FileReadStatus::NotRegular: return L"not a regular file";
        case FileReadStatus::TooLarge: return L"larger than the bound";
        case FileReadStatus::Failed: return L"unreadable";
    }
    return L"unreadable";
}

}  // namespace win
