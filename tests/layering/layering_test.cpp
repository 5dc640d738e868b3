// The layers of the tree hold: read from the includes of every source file, each
// resolved to the file it names as the compiler finds it (next to the including
// file first, then from the source root), no folder includes one of a higher
// layer, and above platform/ no file but the launcher's front (the small kelo
// program, which links only the base libraries) includes a header of the operating
// system, however the include is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Layer {
    const char* folder;  // below the source root
    int rank;            // a folder includes only folders of the same rank or lower
};

const Layer kLayers[] = {
    {"platform/win32", 0},  {"platform/toolkit", 1}, {"platform/http", 1}, {"platform/sysinfo", 1},
    {"core", 2},            {"query", 3},            {"net", 3},           {"ui", 4},
    // The installer's and the uninstaller's windows stand on ui/, never the reverse.
    {"installer", 5},       {"uninstaller", 5},      {"programs", 6},
};
constexpr int kAbovePlatform = 2;

// The launcher's front: started for every second start, it talks to the running box
// through the system directly.
const char* const kFront[] = {"programs/kelo/front.cpp"};

// The headers of the C and C++ standard libraries.
const std::set<std::string>& StandardHeaders() {
    static const std::set<std::string> names = {
        // C++
        "algorithm", "any", "array", "atomic", "bitset", "cassert", "cctype", "cerrno", "cfloat", "charconv",
        "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "complex", "condition_variable", "csetjmp",
        "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar",
        "cwctype", "deque", "exception", "execution", "filesystem", "forward_list", "fstream", "functional",
        "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator", "limits",
        "list", "locale", "map", "memory", "memory_resource", "mutex", "new", "numeric", "optional", "ostream",
        "queue", "random", "ratio", "regex", "scoped_allocator", "set", "shared_mutex", "sstream", "stack",
        "stdexcept", "streambuf", "string", "string_view", "system_error", "thread", "tuple", "type_traits",
        "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector",
        // C
        "assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h",
        "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "uchar.h",
        "wchar.h", "wctype.h"};
    return names;
}

// The libraries the system's own code uses above platform/ (SQLite, JsonCpp, Boost,
// pugixml, zlib and minizip), by the first part of their include names.
bool IsLibraryHeader(const std::string& name) {
    static const char* const kLibraries[] = {"sqlite3.h", "json/", "boost/", "pugixml.hpp", "zlib.h", "minizip/"};
    for (const char* library : kLibraries)
        if (name.compare(0, std::char_traits<char>::length(library), library) == 0) return true;
    return false;
}

const Layer* LayerOf(const std::string& path) {
    const Layer* best = nullptr;
    for (const Layer& layer : kLayers) {
        const std::string folder = layer.folder;
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 &&
            (best == nullptr || folder.size() > std::char_traits<char>::length(best->folder)))
            best = &layer;
    }
    return best;
}

struct Include {
    std::string file;  // the including file, below the source root
    int line;
    bool angled;
    std::string name;
};

std::vector<Include> ReadIncludes(const fs::path& root, const std::string& file) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    std::ifstream in(root / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (std::regex_search(text, m, include)) found.push_back({file, line, m[1] == "<", m[2]});
    }
    return found;
}

// The file of the tree an include names, below the source root, as the compiler
// finds it: a quoted name next to the including file first, then any name from the
// source root (the one include folder of the tree). Empty when the tree holds no
// such file: then it is a header of the system or of a library, whatever its quotes.
std::string Resolve(const fs::path& root, const Include& include) {
    std::vector<fs::path> candidates;
    if (!include.angled) candidates.push_back(fs::path(include.file).parent_path() / include.name);
    candidates.push_back(fs::path(include.name));
    for (const fs::path& candidate : candidates) {
        const fs::path inTree = candidate.lexically_normal();
        if (inTree.empty() || *inTree.begin() == "..") continue;  // above the source root
        std::error_code error;
        if (fs::is_regular_file(root / inTree, error)) return inTree.generic_string();
    }
    return std::string();
}

// Every source file of the layered folders, below the source root.
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const Layer& layer : kLayers) {
        if (!fs::is_directory(root / layer.folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer.folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".inl"))
                continue;
            files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What is wrong with one include, or empty. target: the file of the tree it
// resolves to, or empty for a header from outside the tree.
std::string Fault(const Include& include, const std::string& target) {
    const Layer* from = LayerOf(include.file);
    if (from == nullptr) return std::string();
    const std::string where = include.file + ":" + std::to_string(include.line) + " includes " + include.name;
    if (!target.empty()) {
        const Layer* to = LayerOf(target);
        if (to != nullptr && to->rank > from->rank)
            return where + ": " + to->folder + " is a higher layer than " + from->folder;
        return std::string();
    }
    if (from->rank < kAbovePlatform || StandardHeaders().count(include.name) != 0 || IsLibraryHeader(include.name))
        return std::string();
    for (const char* front : kFront)
        if (include.file == front) return std::string();
    return where + ": a header of the system above platform/";
}

std::vector<std::string> Faults(const fs::path& root) {
    std::vector<std::string> faults;
    for (const std::string& file : SourceFiles(root))
        for (const Include& include : ReadIncludes(root, file)) {
            std::string fault = Fault(include, Resolve(root, include));
            if (!fault.empty()) faults.push_back(fault);
        }
    return faults;
}

TEST(Layering, TheRulesFindWhatBreaksThem) {
    struct Case {
        Include include;
        bool fault;
    };
    const Case cases[] = {
        {{"core/a.cpp", 1, false, "platform/win32/files.h"}, false},
        {{"core/a.cpp", 1, false, "query/search_service.h"}, true},
        {{"platform/win32/a.cpp", 1, false, "platform/toolkit/control.h"}, true},
        {{"platform/toolkit/a.cpp", 1, false, "platform/win32/gdi.h"}, false},
        {{"net/a.cpp", 1, false, "query/result_entry.h"}, false},  // one layer
        {{"net/a.cpp", 1, false, "ui/box_wnd.h"}, true},
        {{"ui/a.cpp", 1, false, "programs/kelo/links.h"}, true},
        {{"installer/a.cpp", 1, false, "ui/box_wnd.h"}, false},
        {{"uninstaller/a.cpp", 1, false, "installer/unpack.h"}, false},  // one layer
        {{"ui/a.h", 1, false, "installer/unpack.h"}, true},
        {{"ui/a.h", 1, false, "uninstaller/removal.h"}, true},
        {{"platform/win32/a.cpp", 1, true, "unistd.h"}, false},
        {{"core/a.cpp", 1, true, "unistd.h"}, true},
        {{"ui/a.cpp", 1, true, "X11/Xlib.h"}, true},
        {{"query/a.cpp", 1, true, "sys/stat.h"}, true},
        {{"programs/kelo/main.cpp", 1, true, "malloc.h"}, true},
        {{"programs/kelo/front.cpp", 1, true, "unistd.h"}, false},
        {{"core/a.cpp", 1, true, "cstdio"}, false},
        {{"core/a.cpp", 1, true, "sqlite3.h"}, false},
        {{"query/a.cpp", 1, true, "boost/regex.hpp"}, false},
    };
    for (const Case& c : cases) {
        // As the tree resolves them: a quoted name of the tree is that file, the rest
        // come from outside.
        const std::string target = c.include.angled ? std::string() : c.include.name;
        EXPECT_EQ(!Fault(c.include, target).empty(), c.fault) << c.include.file << " " << c.include.name;
    }
}

// A small tree with the includes that break the layers written in each way a
// file can write them: each is found, and what keeps the layers is not.
TEST(Layering, IncludesAreResolvedToTheFilesTheyName) {
    kelo_test::TempDir dir;
    const fs::path root = dir.path();
    const std::pair<const char*, const char*> files[] = {
        {"ui/box_wnd.h", "#pragma once\n"},
        {"installer/unpack.h", "#pragma once\n"},
        {"platform/win32/files.h", "#pragma once\n"},
        {"core/up_by_a_relative_path.h", "#pragma once\n#include \"../ui/box_wnd.h\"\n"},
        {"core/quoted_system_header.cpp", "#include \"X11/Xlib.h\"\n"},
        {"ui/installer_below.h", "#pragma once\n#include \"installer/unpack.h\"\n"},
        // What keeps the layers: down by a relative path, a file beside it, the
        // standard library in quotes, the installer on ui/.
        {"core/down.h", "#pragma once\n#include \"../platform/win32/files.h\"\n#include \"down_too.h\"\n"
                        "#include \"cstdio\"\n"},
        {"core/down_too.h", "#pragma once\n#include \"platform/win32/files.h\"\n"},
        {"installer/window.h", "#pragma once\n#include \"../ui/box_wnd.h\"\n#include \"ui/box_wnd.h\"\n"},
        // A name next to the file comes before the one from the root: this is
        // core's own, not ui's.
        {"core/ui/box_wnd.h", "#pragma once\n"},
        {"core/nearer.h", "#pragma once\n#include \"ui/box_wnd.h\"\n"},
    };
    for (const auto& [name, text] : files) {
        kelo_test::MakeDirs((root / name).parent_path().string());
        ASSERT_TRUE(kelo_test::WriteFileBytes((root / name).string(), text)) << name;
    }
    const std::vector<std::string> faults = Faults(root);
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    const char* const expected[] = {"core/quoted_system_header.cpp:1 includes X11/Xlib.h",
                                    "core/up_by_a_relative_path.h:2 includes ../ui/box_wnd.h",
                                    "ui/installer_below.h:2 includes installer/unpack.h"};
    ASSERT_EQ(faults.size(), std::size(expected)) << all;
    for (size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(faults[i].rfind(expected[i], 0), 0u) << faults[i];
}

TEST(Layering, TheTreeKeepsItsLayers) {
    const fs::path root = KELO_SOURCE_DIR;
    ASSERT_GT(SourceFiles(root).size(), 100u);
    const std::vector<std::string> faults = Faults(root);
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
