// Which menu entry starts a program. Every program row of a search asks, on every
// key, so the applications folders are read once into an index by program name
// and read again only after one of them changed (the system tells, through a
// folder watch) or the list of folders itself is another.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/folder_watch.h"
#include "platform/win32/paths.h"
#include "platform/win32/xdg.h"

namespace win {
namespace xdg {

namespace {

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The program an entry's Exec names: past an "env" that sets variables first (as
// packaged programs' entries do). A bare name is left bare: it is looked up along
// PATH when asked about, as PATH may have changed since the folders were read.
std::string ExecArgv0(const std::string& exec) {
    std::vector<std::string> argv = SplitExec(exec);
    if (!argv.empty() && FileNameOf(argv[0]) == "env") {
        size_t i = 1;
        while (i < argv.size() && argv[i].find('=') != std::string::npos && argv[i][0] != '-') ++i;
        argv.erase(argv.begin(), argv.begin() + static_cast<long>(i));
    }
    return argv.empty() ? std::string() : argv[0];
}

// The desktop entries directly in a folder, by name.
std::vector<std::string> EntriesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        const std::string tail = ".desktop";
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class MenuIndex {
public:
    std::string EntryOf(const std::string& program) {
        const std::string name = FileNameOf(program);
        std::lock_guard<std::mutex> lock(mutex_);
        const std::vector<std::string> folders = ApplicationFolders();
        if (!built_ || folders != folders_ || Changed()) Build(folders);
        auto found = byName_.find(name);
        if (found == byName_.end()) return {};
        std::string sameName;
        for (const Starter& s : found->second) {
            const std::string runs = s.argv0.find('/') == std::string::npos ? FindInPath(s.argv0) : s.argv0;
            if (runs.empty()) continue;
            if (runs == program) return s.entry;
            if (sameName.empty()) sameName = s.entry;
        }
        return sameName;
    }

private:
    struct Starter {
        std::string entry;
        std::string argv0;
    };

    bool Changed() {
        bool lost = false;
        if (!watch_->TakeChanges(lost).empty() || lost) return true;
        // A folder that could not be watched, as it was not there: made since?
        for (const std::string& folder : unwatched_)
            if (IsFolder(folder)) return true;
        return false;
    }

    void Build(const std::vector<std::string>& folders) {
        // Watched before they are read, so a change while they are read is not missed.
        watch_ = std::make_unique<FolderWatch>();
        unwatched_.clear();
        for (const std::string& folder : folders)
            if (!watch_->Watch(ToWindowsPath(folder))) unwatched_.push_back(folder);
        byName_.clear();
        std::set<std::string> seen;
        for (const std::string& folder : folders) {
            for (const std::string& id : EntriesIn(folder)) {
                // An earlier folder's entry of the same id stands for it, even when it
                // starts something else or is marked deleted.
                if (!seen.insert(id).second) continue;
                const std::string entry = folder + "/" + id;
                auto keys = ReadDesktopEntry(entry);
                if (keys["Type"] != "Application" || keys["Hidden"] == "true") continue;
                const std::string argv0 = ExecArgv0(keys["Exec"]);
                if (argv0.empty()) continue;
                byName_[FileNameOf(argv0)].push_back({entry, argv0});
            }
        }
        folders_ = folders;
        built_ = true;
    }

    std::mutex mutex_;
    bool built_ = false;
    std::vector<std::string> folders_;
    std::vector<std::string> unwatched_;
    std::unique_ptr<FolderWatch> watch_;
    // By the file name of the program each entry starts, in the folders' order.
    std::unordered_map<std::string, std::vector<Starter>> byName_;
};

}  // namespace

std::string EntryOfProgram(const std::string& program) {
    if (program.empty() || program[0] != '/' || program.back() == '/') return {};
    static MenuIndex* index = new MenuIndex;  // used by icon threads until the process ends
    return index->EntryOf(program);
}

}  // namespace xdg
}  // namespace win
