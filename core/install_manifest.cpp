#include "core/install_manifest.h"

#include <cstdio>

#include "core/file_replace.h"
#include "core/file_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

bool ReadInstallManifest(const std::wstring& programFolder, std::vector<std::wstring>& entries) {
    entries.clear();
    const std::wstring path = JoinPath(programFolder, kInstallManifestName);
    FILE* file = nullptr;
    if (win::_wfopen_s(&file, path.c_str(), L"rb") != 0 || !file) return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) entries.push_back(win::PathFromUtf8(line));
        start = end + 1;
    }
    return true;
}

bool WriteInstallManifest(const std::wstring& programFolder, const std::vector<std::wstring>& entries) {
    std::string text;
    for (const std::wstring& entry : entries) text += win::PathToUtf8(entry) + "\n";
    return ReplaceFileWithBytes(JoinPath(programFolder, kInstallManifestName), 0644, text.data(), text.size());
}
