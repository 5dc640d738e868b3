// Build tool: packs files into one of the installer's payload archives with minizip.
//     make_payload <archive.zip> <entry>=<file> | <folder/>=<folder> | <folder/>= ...
// "<entry>=<file>" stores a file under the entry name; "<folder/>=<folder>" stores
// every file below a folder (recursively) under that entry prefix; "<folder/>="
// stores an empty folder entry. Folder entries carry the attributes 0x90 and
// files 0x20, as the installer expects. Entry names use "/"; the tool refuses
// names with "..", a leading "/" or a drive, so an archive cannot point outside
// its target. The archive is written to a temporary file and renamed at the end.
//     make_payload --list <names.txt> <the same arguments>
// writes the names of the entries instead, one a line, without reading the single
// files (they may not be built yet): the uninstaller's list of what an
// installation may hold.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <minizip/zip.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kFolderAttributes = 0x90;
constexpr unsigned long kFileAttributes = 0x20;

bool SafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

struct Writer {
    zipFile zip = nullptr;
    std::set<std::string> folders;
    bool ok = true;
    bool listOnly = false;
    std::string names;

    bool Add(const std::string& name, const std::string& bytes, bool folder, unsigned unixMode = 0) {
        if (!SafeEntryName(name)) {
            std::fprintf(stderr, "make_payload: unsafe entry name %s\n", name.c_str());
            return ok = false;
        }
        if (listOnly) {
            names += name + "\n";
            return true;
        }
        zip_fileinfo info{};
        info.dosDate = 0x58210000;  // a fixed time keeps the archive the same from build to build
        // The high half carries the Unix mode, so programs stay runnable.
        info.external_fa = (folder ? kFolderAttributes : kFileAttributes) | (static_cast<unsigned long>(unixMode) << 16);
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                folder ? 0 : Z_DEFLATED, folder ? 0 : Z_BEST_COMPRESSION) != ZIP_OK ||
            (!bytes.empty() && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            std::fprintf(stderr, "make_payload: cannot write entry %s\n", name.c_str());
            return ok = false;
        }
        return true;
    }
    // Every folder of an entry's path gets its own entry, once, before the entry.
    bool AddParents(const std::string& name) {
        for (size_t pos = name.find('/'); pos != std::string::npos; pos = name.find('/', pos + 1)) {
            std::string folder = name.substr(0, pos + 1);
            if (folders.insert(folder).second && !Add(folder, std::string(), true)) return false;
        }
        return true;
    }
    bool AddFile(const std::string& name, const fs::path& file) {
        if (listOnly) return AddParents(name) && Add(name, std::string(), false);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "make_payload: cannot read %s\n", file.c_str());
            return ok = false;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct stat st {};
        const unsigned mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
        return AddParents(name) && Add(name, bytes, false, mode);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_payload <archive.zip> <entry>=<file>...\n");
        return 2;
    }
    Writer w;
    int first = 2;
    if (std::string(argv[1]) == "--list") {
        w.listOnly = true;
        first = 3;
        if (argc < 4) return 2;
    }
    const std::string out = argv[first - 1];
    const std::string temp = out + ".tmp";
    if (!w.listOnly) w.zip = zipOpen(temp.c_str(), APPEND_STATUS_CREATE);
    if (!w.listOnly && w.zip == nullptr) {
        std::fprintf(stderr, "make_payload: cannot create %s\n", temp.c_str());
        return 1;
    }
    for (int i = first; i < argc && w.ok; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "make_payload: bad argument %s\n", arg.c_str());
            w.ok = false;
            break;
        }
        const std::string entry = arg.substr(0, eq);
        const fs::path source = arg.substr(eq + 1);
        if (entry.back() != '/') {
            w.AddFile(entry, source);
        } else if (source.empty()) {
            w.AddParents(entry);
        } else {
            std::error_code ec;
            std::vector<fs::path> files;
            for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file()) files.push_back(it->path());
            if (ec) {
                std::fprintf(stderr, "make_payload: cannot list %s\n", source.c_str());
                w.ok = false;
                break;
            }
            std::sort(files.begin(), files.end());
            w.AddParents(entry);
            for (const fs::path& f : files)
                if (!w.AddFile(entry + fs::relative(f, source).generic_string(), f)) break;
        }
    }
    bool closed = true;
    if (w.listOnly) {
        std::ofstream list(temp, std::ios::binary);
        closed = static_cast<bool>(list << w.names);
    } else {
        closed = zipClose(w.zip, nullptr) == ZIP_OK;
    }
    if (!w.ok || !closed) {
        std::remove(temp.c_str());
        return 1;
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "make_payload: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
