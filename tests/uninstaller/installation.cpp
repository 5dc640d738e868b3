/*
 * Builds a fake installation as real files, links and a Run value inside a test home, then plays
 * the user against the uninstaller's windows. LayOutInstallation returns the paths a test later
 * checks with Exists and AutostartEntries: what belongs to the installation, and neighbours that
 * must outlive it. DriveRemoval clicks through the windows on the calling thread, so nothing moves
 * unless the pump functions dispatch its messages. Both pumps share g_quitSeen, which keeps a
 * WM_QUIT that PumpUntil removed from the queue for the next PumpUntilQuit.
 */
#include "tests/uninstaller/installation.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "core/key_value_file.h"
#include "core/program_names.h"
#include "core/registry_key.h"
#include "core/string_utils.h"
#include "platform/toolkit/control.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell_links.h"
#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"
#include "uninstaller/progress_wnd.h"

namespace uninstaller_test {

namespace {

void MakeFolders(const std::string& path) { std::system(("mkdir -p '" + path + "'").c_str()); }

// Failures are not reported: an unreadable source leaves an empty target. The stream is closed
// first so that all bytes are written before the mode makes the copy executable.
void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(to.c_str(), 0755);
}

// TRUE asks for the folder to be created when it is missing, which a fresh test home needs.
std::wstring Special(int csidl) {
    wchar_t path[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
    return path;
}

// Saves a link and returns the path of the file that stands for it, so that tests can look for it
// with Exists.
std::string Link(const std::wstring& link, const std::wstring& target) {
    win::ShellLink shellLink;
    shellLink.SetPath(target.c_str());
    shellLink.Save(link.c_str());
    return win::ShellLinkFile(link);
}

}  // namespace

// lstat does not follow symbolic links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

Installation LayOutInstallation(const kelo_test::TestHome& home, const std::string& keloBinary,
                                const std::string& uninstallBinary, const std::wstring& server) {
    Installation in;
    const std::string programFiles = win::ToLinuxPath(Special(win::CSIDL_PROGRAM_FILES));
    in.programFolder = programFiles + "/Tarnel";
    MakeFolders(in.programFolder + "/data");
    MakeFolders(in.programFolder + "/skin");
    const std::string built = std::string(KELO_BINARY_DIR) + "/bin";
    CopyFile(keloBinary, in.programFolder + "/kelo");
    // The box program that kelo becomes when no box runs yet.
    CopyFile(built + "/" + WideToUtf8(kBoxProgramName), in.programFolder + "/" + WideToUtf8(kBoxProgramName));
    CopyFile(uninstallBinary, in.programFolder + "/uninstall");
    CopyFile(built + "/data/kelolocal.sqlite", in.programFolder + "/data/kelolocal.sqlite");
    const std::wstring folderWin = win::ToWindowsPath(in.programFolder);
    {
        // Loaded from the build's file but saved under the program folder, so the build's own
        // default.zq keeps its server.
        CKeyValueFile settings(NarrowToWide(built + "/default.zq"), true);
        settings.Set(L"SERVER_ADDRESS", server);
        settings.Save(folderWin + L"\\default.zq");
    }
    in.uninstallPath = folderWin + L"\\uninstall";
    // The movie beside the program folder and another program's folder stay.
    kelo_test::WriteFileBytes(programFiles + "/test.swf", "movie");
    MakeFolders(programFiles + "/Other");
    kelo_test::WriteFileBytes(programFiles + "/Other/keep.txt", "keep");
    in.neighbours = {programFiles + "/test.swf", programFiles + "/Other/keep.txt"};

    in.userFolder = home.ConfigHome() + "/Tarnel";
    MakeFolders(in.userFolder + "/user");
    MakeFolders(in.userFolder + "/log");
    kelo_test::WriteFileBytes(in.userFolder + "/zestUser.zq", "users");
    kelo_test::WriteFileBytes(home.ConfigHome() + "/other-app.conf", "keep");
    in.neighbours.push_back(home.ConfigHome() + "/other-app.conf");

    const std::wstring kelo = folderWin + L"\\kelo";
    const std::wstring desktop = Special(win::CSIDL_DESKTOPDIRECTORY);
    const std::wstring menu = Special(win::CSIDL_COMMON_PROGRAMS);
    // Two of the links below are saved inside this folder, so it is made before them.
    win::CreateDirectoryW((menu + L"\\柯洛").c_str(), nullptr);
    in.links = {Link(desktop + L"\\柯洛.lnk", kelo), Link(menu + L"\\柯洛.lnk", kelo),
                Link(menu + L"\\柯洛\\柯洛.lnk", kelo), Link(menu + L"\\柯洛\\卸载柯洛.lnk", in.uninstallPath)};
    in.neighbours.push_back(Link(desktop + L"\\Other.lnk", L"C:\\usr\\bin\\true"));

    CRegistryKey run(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    // The length is in characters, without the terminating null.
    run.WriteRunValue(kelo.c_str(), kelo.size());
    return in;
}

// A missing autostart folder gives an empty list. Names starting with a dot are skipped, which
// drops "." and ".." and also hidden files.
std::vector<std::string> AutostartEntries(const kelo_test::TestHome& home) {
    std::vector<std::string> entries;
    const std::string folder = home.ConfigHome() + "/autostart";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') entries.push_back(folder + "/" + e->d_name);
        closedir(dir);
    }
    return entries;
}

namespace {
// A quit that a pump took out of the queue before the test asked for it.
bool g_quitSeen = false;
}  // namespace

void ForgetQuit() { g_quitSeen = false; }

// done is asked only once the queue is empty, so a condition that is always true handles
// everything pending and returns; the callers below use that to let input take effect. An empty
// done pumps until a quit or the time limit. False means either of those two.
bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        win::MSG msg{};
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) {
                // PM_REMOVE has already taken the quit out of the queue, so without this flag a
                // later PumpUntilQuit would wait for it in vain.
                g_quitSeen = true;
                return false;
            }
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
        if (done && done()) return true;
        win::Sleep(5);
    }
    return false;
}

bool PumpUntilQuit(const std::function<bool()>& done) {
    // A remembered quit is reported once and then cleared; the next call waits for a new one.
    if (g_quitSeen) {
        g_quitSeen = false;
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        win::MSG msg{};
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) return true;
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
        // False covers both done() and the time limit, so a caller that passes done has to tell
        // them apart itself.
        if (done && done()) return false;
        win::Sleep(5);
    }
    return false;
}

// Control positions count from the window's top left corner: a window at left 100 with a control
// from 20 to 60 gives x = 100 + 40 = 140. Without such a control x and y stay unchanged.
bool ControlCentre(dui::WindowImplBase* wnd, const wchar_t* name, int& x, int& y) {
    dui::CControlUI* control = wnd->GetPaintManager()->FindControl(name);
    if (!control) return false;
    win::RECT window{};
    win::GetWindowRect(wnd->GetHWND(), &window);
    const win::RECT& pos = control->GetPos();
    x = window.left + (pos.left + pos.right) / 2;
    y = window.top + (pos.top + pos.bottom) / 2;
    return true;
}

// A name that is not found clicks nothing, yet pending messages are still pumped.
void ClickControl(dui::WindowImplBase* wnd, const wchar_t* name) {
    int x = 0, y = 0;
    if (ControlCentre(wnd, name, x, y)) win::headless::Click(x, y);
    PumpUntil([] { return true; });
}

bool DriveRemoval(uninstall::UninstallerRun& run, const std::wstring& reason, bool deleteUserData,
                  const std::string& pictureFolder) {
    // A quit left over from an earlier run would make the final PumpUntilQuit return true at once.
    g_quitSeen = false;
    uninstall::CUnInstallerChoiceWnd* choice = run.choice.get();
    PumpUntil([] { return true; });
    if (!reason.empty()) {
        ClickControl(choice, L"reasonRdt");
        win::headless::TypeText(reason);
        PumpUntil([] { return true; });
    }
    if (deleteUserData) ClickControl(choice, L"deleteChk");
    if (!pictureFolder.empty()) win::headless::CaptureToPng(pictureFolder + "/uninstaller_choice.png");
    ClickControl(choice, L"uninstallBtn");
    // Asked for only after the click was pumped; null means that the press brought up no progress
    // window.
    uninstall::CUninstallerProgressWnd* progress = choice->ProgressWindow();
    if (!progress) return false;
    // Half-way, for the picture.
    PumpUntil([&] {
        auto* bar = progress->GetPaintManager()->FindControl(L"percentLbl");
        return bar && bar->GetText() == L"49%";
    });
    // The wait above ignores its result: if 49% is never seen, the picture is taken anyway after
    // the time limit.
    if (!pictureFolder.empty()) win::headless::CaptureToPng(pictureFolder + "/uninstaller_progress.png");
    if (!PumpUntil([&] {
            dui::CControlUI* end = progress->GetPaintManager()->FindControl(L"endCtn");
            return end && end->IsVisible();
        }))
        return false;
    if (!pictureFolder.empty()) win::headless::CaptureToPng(pictureFolder + "/uninstaller_end.png");
    // The pump inside ClickControl may already take the quit this press causes; g_quitSeen carries
    // it over to PumpUntilQuit.
    ClickControl(progress, L"endLbl");
    return PumpUntilQuit();
}

}  // namespace uninstaller_test
