/*
 * Maps the Windows paths of a test onto folders under the test home's drive C, and keeps UI tasks
 * in a queue until the test runs them. Path names are lower-cased on the way, so the folders are
 * created in lower case.
 */
#include "tests/core/settings_fake_host.h"

#include "core/key_value_file.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/paths.h"
#include "tests/support/temp_dir.h"

namespace kelo_test {

namespace {

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, or the loop would never end.
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

FakeSettingsHost::FakeSettingsHost() : programFolder(L"c:\\program\\kelo\\"), appData(L"c:\\home\\appdata") {
    for (const char* folder : {"program/kelo", "home/appdata/tarnel/user", "home/appdata/tarnel/data/ico",
                               "home/appdata/tarnel/plugin"})
        MakeDirs(home.DriveC() + "/" + folder);
}

std::wstring FakeSettingsHost::ExpandPlaceholders(const std::wstring& path) const {
    // Lower-casing comes first so that "%AppData%" in any case matches the placeholder.
    return ReplaceAll(ToLowerCopy(path), L"%appdata%", appData);
}

std::wstring FakeSettingsHost::BuildPath(const std::wstring& name) const {
    if (!name.empty() && name[0] == L'%') return ExpandPlaceholders(name);
    return programFolder + name;
}

int FakeSettingsHost::RunUiTasks() {
    std::vector<std::function<void()>> tasks;
    // The queue is swapped out before running, so a task that posts another one does not disturb
    // this loop; the new task waits for the next call.
    tasks.swap(uiTasks);
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
}

std::string FakeSettingsHost::Linux(const std::wstring& windowsPath) { return win::ToLinuxPath(windowsPath); }

CapturedLog::CapturedLog(const FakeSettingsHost& host) : path_(host.BuildPath(L"%appdata%\\Tarnel\\captured.log")) {
    WriteFileBytes(FakeSettingsHost::Linux(path_), "");
    SetLogPath(path_);
}

CapturedLog::~CapturedLog() {
    CloseLogFile();
    SetLogPath(L"");
}

std::wstring CapturedLog::Text() const {
    CloseLogFile();
    return NarrowToWide(ReadFileBytes(FakeSettingsHost::Linux(path_)));
}

void WriteSettingsFile(const std::wstring& path, const std::string& utf8Text) {
    CKeyValueFile file;
    std::vector<std::wstring> lines = SplitLines(Utf8ToWide(utf8Text));
    file.ParseLines(lines);
    file.Save(path);
}

std::string ReadFixture(const std::string& name) {
    return ReadFileBytes(std::string(KELO_SOURCE_DIR) + "/tests/fixtures/settings/" + name);
}

}  // namespace kelo_test
