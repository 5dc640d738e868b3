/*
 * Makes a uniquely named folder when a test's object is built and deletes it when the object ends,
 * and offers small helpers that read, write and probe files by Linux path. Paths below the folder
 * are plain joins, and the Windows form is converted from the same Linux path. A folder that
 * cannot be made throws, while the helpers report by return value or stay silent.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/win32/paths.h"

namespace kelo_test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kelo-test-XXXXXX";
    // mkdtemp fills in the six X in place, hence the writable buffer.
    if (!mkdtemp(&tmpl[0])) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::Sub(const std::string& name) const { return name.empty() ? path_ : path_ + "/" + name; }

std::wstring TempDir::Win(const std::string& name) const { return win::ToWindowsPath(Sub(name)); }

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // Read-only files and folders must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A folder gets its owner bits before increment() descends into it; nofollow leaves the
        // targets of links alone.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
    }
    std::filesystem::remove_all(path, ec);
}

}  // namespace kelo_test
