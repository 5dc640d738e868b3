// Durability check: a worker process saves the settings, a plug-in file, the
// registry (with the autostart value switched on and off) and a database row
// round after round, and is killed with SIGKILL at a random instant; this is
// repeated many times. After each kill every file must be the whole version of
// the round before the kill or of the round it was in, the database must pass
// "pragma integrity_check" and hold every row of the finished rounds, the Run
// value and its autostart entry must agree once the key has been opened, and the
// next start must remove the temporary files the kill left.
//
//   durability_check [trials [seed [longest delay in ms]]]   (200 trials, up to 60 ms)
//
// It runs in a folder of its own under $TMPDIR and prints its figures; the exit
// status is 0 only when every trial was clean.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/autostart.h"
#include "core/json_text.h"
#include "core/key_value_file.h"
#include "core/registry_key.h"
#include "core/settings.h"
#include "core/settings_host.h"
#include "core/sqlite_helper.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "platform/win32/registry.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/text.h"

namespace {

constexpr int kItems = 60;  // channels of the user list: a settings file of about 30 KB
const wchar_t kProgram[] = L"C:\\program\\kelo.exe";
const wchar_t kUserDefaults[] = L"%appdata%\\Tarnel\\user\\default.zq";
const wchar_t kPluginFile[] = L"C:\\appdata\\tarnel\\plugin\\durable.sou";
const wchar_t kRoundValue[] = L"durability-round";
const wchar_t kRunKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class Host : public ISettingsHost {
public:
    std::wstring BuildPath(const std::wstring& name) const override {
        if (!name.empty() && name[0] == L'%') return ExpandPlaceholders(name);
        return L"C:\\program\\" + name;
    }
    std::wstring ExpandPlaceholders(const std::wstring& path) const override {
        std::wstring out = ToLowerCopy(path);
        const std::wstring mark = L"%appdata%";
        const size_t at = out.find(mark);
        if (at != std::wstring::npos) out.replace(at, mark.size(), L"c:\\appdata");
        return out;
    }
    std::wstring GetLoggedInUser() const override { return L""; }
    void SetStaticMainPage(const std::wstring&) override {}
    void RunOnUiThread(std::function<void()> task) override { task(); }
    void NotifySettingsReloaded() override {}
};

std::string Root() { return std::getenv("KELO_DURABILITY_ROOT"); }
std::string DatabasePath() { return Root() + "/drive_c/appdata/tarnel/data/durable.sqlite"; }

void Prepare(const std::string& root) {
    setenv("KELO_DURABILITY_ROOT", root.c_str(), 1);
    setenv("HOME", (root + "/drive_c/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/drive_c/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/drive_c/home/.local/share").c_str(), 1);
    win::SetDriveTable({{L'C', root + "/drive_c", win::DRIVE_FIXED}});
    win::SetModuleFileNameOverride(kProgram);
}

std::string Padding(long round) { return std::string(static_cast<size_t>(100 + round % 300), 'p'); }
std::wstring ItemName(long round, int j) { return L"r" + std::to_wstring(round) + L"-" + std::to_wstring(j); }
std::wstring PluginAbstract(long round) {
    return L"round " + std::to_wstring(round) + L" " + Utf8ToWide(Padding(round));
}
std::wstring RoundText(long round) { return std::to_wstring(round) + L" " + Utf8ToWide(Padding(round)); }

// Tells the checking process which save is under way, so it can say where its
// kills came.
void Step(const char* name) {
    std::printf("step %s\n", name);
    std::fflush(stdout);
}

// One round of saves, in the order a running program makes them.
void SaveRound(long round) {
    Host host;
    {
        Step("settings");
        CSettings settings;
        settings.Load(host.BuildPath(kUserDefaults), &host);
        settings.webShortUser.clear();
        for (int j = 0; j < kItems; ++j) {
            channel_info item;
            item.id = L"WS_U_" + std::to_wstring(j);
            item.prompt = L"p" + std::to_wstring(j);
            item.name = ItemName(round, j);
            item.api = L"https://example.com/search?q=%1&from=durability";
            item.kind = ITEM_KIND_WEB_USER;
            settings.webShortUser.emplace(item.id, item);
        }
        settings.webShortUserSeq = static_cast<int>(round % 100000);
        settings.SetString(L"ROUND", std::to_wstring(round));
        settings.dirty |= DIRTY_WEB_SHORTS;
        settings.SaveUser(L"");

        Step("plug-in");
        channel_info plugin;
        plugin.id = L"durable-plugin";
        plugin.name = L"插件";
        plugin.abstract = PluginAbstract(round);
        settings.pluginChannels[plugin.id] = plugin;
        settings.pluginPaths[plugin.id] = kPluginFile;
        settings.SavePlugins();
    }
    {
        Step("registry");
        win::HKEY key = nullptr;
        if (win::RegOpenKeyExW(win::HKEY_CURRENT_CONFIG, nullptr, 0, win::KEY_WRITE, &key) == win::ERROR_SUCCESS) {
            const std::wstring text = RoundText(round);
            win::RegSetValueExW(key, kRoundValue, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                                static_cast<win::DWORD>((text.size() + 1) * sizeof(wchar_t)));
            win::RegCloseKey(key);
        }
        Step("autostart");
        if (round % 2 == 0)
            SetAutoStart();
        else
            RemoveAutoStart();
    }
    {
        Step("database");
        CSqliteHelper db;
        if (db.Open(DatabasePath())) {
            db.Exec("create table if not exists rounds (round integer primary key, payload text)");
            StatementHolder insert = db.Prepare("insert into rounds (round, payload) values (?, ?)");
            if (insert) {
                CSqliteHelper::BindInt64(round, *insert, 0);
                CSqliteHelper::BindText(Padding(round), *insert, 1);
                db.StepReset(*insert);
            }
        }
    }
}

// What the program does at its start, then rounds until it is killed.
int RunWorker(long first) {
    Host host;
    for (const wchar_t* folder : {L"C:\\program\\", L"%appdata%\\Tarnel\\", L"%appdata%\\Tarnel\\user\\",
                                  L"%appdata%\\Tarnel\\plugin\\"})
        win::RemoveLeftoverTemporaryFiles(host.BuildPath(folder));
    {
        CRegistryKey run(kRunKey);  // the registry's own leftovers go in its first call
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (long round = first;; ++round) {
        std::printf("%ld\n", round);
        std::fflush(stdout);
        SaveRound(round);
    }
}

// ---- checks after a kill ------------------------------------------------------------------

struct Figures {
    int trials = 0;
    int failures = 0;
    int roundsSaved = 0;
    int killedInRound[2] = {0, 0};  // kills in an even (autostart on) or odd round
    int killedAtStart = 0;          // kills before the first round of the worker began
    std::map<std::string, int> killedIn;  // kills by the save under way
    int runOutOfStep = 0;           // the Run value and its entry disagreed before the key was opened
    int leftovers = 0;              // temporary files a kill left
    int leftoversKept = 0;          // of those, still there after the next start
};

void Fail(Figures& f, int trial, const std::string& what) {
    ++f.failures;
    std::printf("trial %d: %s\n", trial, what.c_str());
}

// What the kills so far allow each file to hold: a whole version, of a round not
// older than the one seen at the previous check nor than the last finished round,
// and not newer than the round in progress.
struct Window {
    long finished = 0;  // the last round known finished
    long last = 0;      // the round in progress at the kill
};

void CheckRound(Figures& f, int trial, const char* what, long round, long& seen, const Window& w) {
    if (round < seen || round < w.finished || round > w.last)
        Fail(f, trial, std::string(what) + " of round " + std::to_string(round) + " (seen before: " +
                           std::to_string(seen) + ", finished: " + std::to_string(w.finished) +
                           ", in progress: " + std::to_string(w.last) + ")");
    seen = round;
}

struct Seen {
    long settings = 0, plugin = 0, registry = 0;
};

std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> out;
    const std::string root = Root() + "/drive_c";
    for (const std::string& dir :
         {root + "/program", root + "/appdata/tarnel", root + "/appdata/tarnel/user", root + "/appdata/tarnel/plugin",
          root + "/home/.config/kelo", root + "/home/.config/autostart"}) {
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            if (std::strstr(e->d_name, ".kelo-tmp-")) out.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return out;
}

long CheckSettings(Figures& f, int trial, const Window& w, Seen& seen) {
    Host host;
    CKeyValueFile file;
    if (!file.Load(host.BuildPath(kUserDefaults))) {
        Fail(f, trial, "settings file unreadable");
        return -1;
    }
    const long round = std::wcstol(file.Get(L"ROUND").c_str(), nullptr, 10);
    CheckRound(f, trial, "settings file", round, seen.settings, w);
    CSettings settings(host.BuildPath(kUserDefaults), &host);
    int whole = 0;
    for (int j = 0; j < kItems; ++j) {
        auto it = settings.webShortUser.find(L"WS_U_" + std::to_wstring(j));
        if (it != settings.webShortUser.end() && it->second.name == ItemName(round, j)) ++whole;
    }
    if (whole != kItems) Fail(f, trial, "settings list not whole: " + std::to_string(whole) + " items of its round");
    if (settings.webShortUserSeq != static_cast<int>(round % 100000)) Fail(f, trial, "settings counter of another round");
    return round;
}

void CheckPlugin(Figures& f, int trial, const Window& w, Seen& seen) {
    std::string bytes;
    {
        CTextFile in(kPluginFile, CTextFile::kReadMode, true);
        if (!in.ReadAll(bytes)) {
            Fail(f, trial, "plug-in file unreadable");
            return;
        }
    }
    Json::Value root;
    std::wstring abstract;
    if (!ParseJson(WideToUtf8(NarrowToWide(bytes)), root) || !JsonMemberWide(root, "abstract", abstract, nullptr)) {
        Fail(f, trial, "plug-in file is no whole JSON object");
        return;
    }
    const long round = std::wcstol(abstract.c_str() + (abstract.size() > 6 ? 6 : abstract.size()), nullptr, 10);
    if (abstract != PluginAbstract(round)) Fail(f, trial, "plug-in file cut short");
    CheckRound(f, trial, "plug-in file", round, seen.plugin, w);
}

bool RawRunValuePresent() {
    // The registry file as the kill left it, before any opening mends the mirror.
    std::ifstream in(win::RegistryFilePath());
    std::string line, runKey, keloName;
    for (unsigned char c : std::string("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        runKey += hex;
    }
    bool inRun = false;
    while (std::getline(in, line)) {
        if (line.rfind("K ", 0) == 0) inRun = line.substr(2) == runKey;
        else if (inRun && line.rfind("V 6b656c6f ", 0) == 0) return true;  // "kelo"
    }
    return false;
}

void CheckRegistry(Figures& f, int trial, const Window& w, Seen& seen) {
    const std::string entry = std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/kelo-run-kelo.desktop";
    struct stat st;
    if (RawRunValuePresent() != (stat(entry.c_str(), &st) == 0)) ++f.runOutOfStep;

    wchar_t buffer[1024] = {};
    CRegistryKey config(L"HKEY_CURRENT_CONFIG");
    if (!config.ReadValue(sizeof buffer - sizeof(wchar_t), kRoundValue, buffer)) {
        Fail(f, trial, "registry unreadable");
        return;
    }
    const std::wstring text = buffer;
    const long round = std::wcstol(text.c_str(), nullptr, 10);
    if (text != RoundText(round)) Fail(f, trial, "registry value cut short");
    CheckRound(f, trial, "registry", round, seen.registry, w);

    CRegistryKey run(kRunKey);  // opening the key mends the mirror
    const bool value = run.ReadValue(0, L"kelo", nullptr);
    const bool present = stat(entry.c_str(), &st) == 0;
    if (value != present) Fail(f, trial, "Run value and autostart entry disagree after the key was opened");
    if (value) {
        std::ifstream in(entry);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find("Exec=") == std::string::npos || content.back() != '\n') Fail(f, trial, "autostart entry cut short");
    }
}

void CheckDatabase(Figures& f, int trial, const std::vector<long>& finished, const std::vector<long>& killed) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Fail(f, trial, "database cannot be opened");
        sqlite3_close(db);
        return;
    }
    auto one = [db](const char* sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
        return out;
    };
    const std::string integrity = one("pragma integrity_check");
    if (integrity != "ok") Fail(f, trial, "integrity_check: " + integrity);
    // Every finished round left its row; a round that was killed may have.
    std::vector<long> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select round from rounds order by round", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(static_cast<long>(sqlite3_column_int64(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (long r : finished)
        if (!std::binary_search(rows.begin(), rows.end(), r)) Fail(f, trial, "row of finished round " + std::to_string(r) + " missing");
    for (long r : rows)
        if (!std::binary_search(finished.begin(), finished.end(), r) && !std::binary_search(killed.begin(), killed.end(), r))
            Fail(f, trial, "row of a round never saved: " + std::to_string(r));
}

struct WorkerProcess {
    pid_t pid = -1;
    int out = -1;
    std::string buffer;

    // The next line of the worker; empty when it ended or nothing came in 30 s.
    std::string ReadLine() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() > end) return "";
            char chunk[256];
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
};

WorkerProcess Start(long first) {
    int fds[2];
    WorkerProcess w;
    if (pipe(fds) != 0) return w;
    w.pid = fork();
    if (w.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const std::string from = std::to_string(first);
        execl("/proc/self/exe", "durability_check", "--worker", from.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    w.out = fds[0];
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    win::SetCrtLocale("Chinese_china.936");
    if (argc >= 3 && std::strcmp(argv[1], "--worker") == 0) {
        Prepare(Root());
        return RunWorker(std::atol(argv[2]));
    }
    const int trials = argc >= 2 ? std::atoi(argv[1]) : 200;
    const unsigned seed = argc >= 3 ? static_cast<unsigned>(std::atol(argv[2])) : std::random_device()();
    const int maxDelayUs = (argc >= 4 ? std::atoi(argv[3]) : 60) * 1000;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelo-durability-XXXXXX";
    if (!mkdtemp(&root[0])) {
        std::perror("mkdtemp");
        return 2;
    }
    for (const char* dir : {"/drive_c/program", "/drive_c/appdata/tarnel/user", "/drive_c/appdata/tarnel/plugin",
                            "/drive_c/appdata/tarnel/data", "/drive_c/home/.config", "/drive_c/home/.local/share"})
        std::system(("mkdir -p '" + root + dir + "'").c_str());
    Prepare(root);
    {
        CKeyValueFile initial;
        initial.Set(L"ROUND", L"0");
        initial.Set(L"AUTO_START", L"true");
        initial.Save(Host().BuildPath(kUserDefaults));
    }
    // The parent only checks; round 0 is saved by a worker that is not killed
    // before it has finished.
    std::mt19937 random(seed);
    Figures f;
    long last = 0;                // the round the last worker was in when it was killed
    std::vector<long> finished;   // rounds known finished, ascending
    std::vector<long> killed;     // rounds a kill cut short, ascending
    Seen seen;
    {
        WorkerProcess w = Start(0);
        std::string line = w.ReadLine();
        while (!line.empty() && line != "1") line = w.ReadLine();
        if (line != "1") {
            std::printf("the worker did not start\n");
            return 2;
        }
        kill(w.pid, SIGKILL);
        waitpid(w.pid, nullptr, 0);
        close(w.out);
        last = 1;
        finished.push_back(0);
        killed.push_back(1);
        f.roundsSaved = 1;
    }
    std::vector<std::string> leftBehind;
    const auto begin = std::chrono::steady_clock::now();
    for (int trial = 1; trial <= trials; ++trial) {
        ++f.trials;
        WorkerProcess w = Start(last + 1);
        if (w.ReadLine() != "ready") {
            Fail(f, trial, "the worker did not start");
            break;
        }
        for (const std::string& file : leftBehind)
            if (access(file.c_str(), F_OK) == 0) ++f.leftoversKept;
        // Killed within its first rounds, at a random instant after its start.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayUs)(random)));
        kill(w.pid, SIGKILL);
        waitpid(w.pid, nullptr, 0);
        std::vector<long> begun;
        std::string step = "start-up";
        for (std::string line = w.ReadLine(); !line.empty(); line = w.ReadLine()) {
            if (line.rfind("step ", 0) == 0)
                step = line.substr(5);
            else
                begun.push_back(std::atol(line.c_str()));
        }
        ++f.killedIn[step];
        close(w.out);
        Window window;
        window.finished = finished.back();
        window.last = last;
        if (!begun.empty()) {
            // Every round but the last that began has finished.
            for (size_t i = 0; i + 1 < begun.size(); ++i) finished.push_back(begun[i]);
            f.roundsSaved += static_cast<int>(begun.size() - 1);
            last = begun.back();
            killed.push_back(last);
            window.finished = finished.back();
            window.last = last;
        }
        if (begun.empty())
            ++f.killedAtStart;
        else
            ++f.killedInRound[last % 2];
        leftBehind = TemporaryFiles();
        f.leftovers += static_cast<int>(leftBehind.size());
        CheckSettings(f, trial, window, seen);
        CheckPlugin(f, trial, window, seen);
        CheckRegistry(f, trial, window, seen);
        CheckDatabase(f, trial, finished, killed);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("durability check: %d trials (seed %u) in %.1f s, %d rounds saved, %d failures\n", f.trials, seed,
                seconds, f.roundsSaved, f.failures);
    std::printf("  kills in a round switching autostart on: %d, off: %d, before the first round: %d\n",
                f.killedInRound[0], f.killedInRound[1], f.killedAtStart);
    std::printf("  kills during the save of:");
    for (const auto& [step, count] : f.killedIn) std::printf(" %s %d,", step.c_str(), count);
    std::printf("\n");
    std::printf("  Run value and entry out of step as the kill left them, before the key was opened: %d\n",
                f.runOutOfStep);
    std::printf("  temporary files left by kills: %d, still there after the next start: %d\n", f.leftovers,
                f.leftoversKept);
    std::system(("rm -rf '" + root + "'").c_str());
    return f.failures == 0 ? 0 : 1;
}
