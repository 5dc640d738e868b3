// What the removal keeps is written to the per-user log with each path as the
// user knows it, as every other line of the log names one.
#include "uninstaller/removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/install_manifest.h"
#include "core/program_names.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

namespace {

// Removes a listed installation that has one file beside it which the manifest doesn't name, then
// reads the log the removal wrote. The log folder has to lie where the removal looks for it, so
// its path comes from the same application data folder.
TEST(UninstallRemoval, TheLogNamesWhatIsKeptAsTheUserKnowsIt) {
    kelo_test::TestHome home;
    wchar_t appData[win::MAX_PATH] = {};
    ASSERT_TRUE(win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE));
    const std::string logFolder = win::ToLinuxPath(ProgramPath(appData, L"log"));
    kelo_test::MakeDirs(logFolder);
    const std::string folder = home.Home() + "/.local/opt/Tarnel";
    kelo_test::MakeDirs(folder);
    std::vector<std::wstring> lines;
    for (const char* name : {"kelo", "uninstall", "default.zq"}) {
        kelo_test::WriteFileBytes(folder + "/" + name, "x");
        lines.push_back(win::PathFromUtf8(name));
    }
    // The manifest holds only the three installed names, so mythesis.txt, written afterwards, is
    // the one entry that must come back in kept.
    ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), lines));
    kelo_test::WriteFileBytes(folder + "/mythesis.txt", "mine");

    std::vector<std::wstring> kept;
    EXPECT_FALSE(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept));
    ASSERT_EQ(kept, std::vector<std::wstring>{L"mythesis.txt"});
    const std::string log = kelo_test::ReadFileBytes(logFolder + "/uninstall.log");
    // The ": " before and the line end after pin the whole path, with the home folder shortened to
    // "~".
    EXPECT_NE(log.find(": ~/.local/opt/Tarnel/mythesis.txt\r\n"), std::string::npos) << log;
    // The path went in as a Windows path; no drive-letter form may reach the log.
    EXPECT_EQ(log.find("C:\\"), std::string::npos) << log;
}

}  // namespace
