// A temporary folder of its own for one test; removed with everything in it.
#pragma once

#include <string>

namespace kelo_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Linux path of the folder (no trailing slash).
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string Sub(const std::string& name) const;
    // The folder (or name under it) in the program's Windows form.
    std::wstring Win(const std::string& name = std::string()) const;

private:
    std::string path_;
};

// Small file helpers for fixtures (Linux paths, bytes as they are).
bool WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);

}  // namespace kelo_test
