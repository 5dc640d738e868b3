// The layers of the tree hold: read from the includes of every source file, no
// folder includes one of a higher layer, and above platform/ no file but the
// launcher's front (the small kelo program, which links only the base libraries)
// includes a header of the operating system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    const char* folder;  // below the source root
    int rank;            // a folder includes only folders of the same rank or lower
};

const Layer kLayers[] = {
    {"platform/win32", 0},  {"platform/toolkit", 1}, {"platform/http", 1}, {"platform/sysinfo", 1},
    {"core", 2},            {"query", 3},            {"net", 3},           {"ui", 4},
    {"installer", 4},       {"uninstaller", 4},      {"programs", 5},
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

// Every source file of the layered folders, below the source root.
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const Layer& layer : kLayers) {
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

// What is wrong with one include, or empty.
std::string Fault(const Include& include) {
    const Layer* from = LayerOf(include.file);
    if (from == nullptr) return std::string();
    const std::string where = include.file + ":" + std::to_string(include.line) + " includes " + include.name;
    if (!include.angled) {
        const Layer* to = LayerOf(include.name);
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
            std::string fault = Fault(include);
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
    for (const Case& c : cases) EXPECT_EQ(!Fault(c.include).empty(), c.fault) << c.include.file << " " << c.include.name;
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
