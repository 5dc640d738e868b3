// The layers of the tree hold: read from the includes of every source file, each
// resolved to the file it names as the compiler finds it (next to the including
// file first, then from the source root), no folder includes one of a higher
// layer, none includes the tests' own files (or any other of the tree outside the
// layers), and above platform/ no file but the launcher's front (the small kelo
// program, which links only the base libraries) includes a header of the operating
// system, however the include is written: after a comment on its line, spread over
// lines, in a file of any name that is included, or through a macro, which cannot
// be read and is a fault itself.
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
    std::string name;  // empty: not a name in quotes or angle brackets (a macro)
};

// The text as the preprocessor reads its directives: comments become one blank
// each (their line ends kept, so that lines keep their numbers), a backslash at the
// end of a line joins it to the next; string and character literals stay as they are.
std::string WithoutComments(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\\\n";
            i += 2;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') out += '\n';
                ++i;
            }
            out += ' ';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
                if (text[i] == '\n') out += '\n';
                ++i;
            }
            i = std::min(text.size(), i + 2);
            out += ' ';
        } else if (c == '"' || c == '\'') {
            // A literal, kept whole: what looks like a comment in it is none.
            out += c;
            ++i;
            while (i < text.size() && text[i] != c && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < text.size()) out += text[i++];
                out += text[i++];
            }
            if (i < text.size() && text[i] == c) out += text[i++];
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<Include> ReadIncludes(const fs::path& root, const std::string& file) {
    static const std::regex directive(R"(^\s*#\s*include(.*)$)");
    static const std::regex named(R"(^\s*([<"])([^>"]+)[>"])");
    std::ifstream in(root / file, std::ios::binary);
    const std::string text = WithoutComments(std::string(std::istreambuf_iterator<char>(in), {}));
    std::vector<Include> found;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        // One logical line: physical lines joined where one ends in a backslash.
        const int first = line;
        std::string logical;
        size_t end = start;
        for (;;) {
            end = text.find('\n', start);
            const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (end != std::string::npos) ++line;
            if (!part.empty() && part.back() == '\\' && end != std::string::npos) {
                logical += part.substr(0, part.size() - 1);
                continue;
            }
            logical += part;
            break;
        }
        std::smatch d, m;
        if (!std::regex_search(logical, d, directive)) continue;
        const std::string rest = d[1];
        if (std::regex_search(rest, m, named)) found.push_back({file, first, m[1] == "<", m[2]});
        else found.push_back({file, first, false, std::string()});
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

// Every source file of the layered folders, below the source root: those the
// compiler is given or that are usually included, by their names. A file of any
// other name that one of them includes is read too (Faults follows the includes).
std::vector<std::string> SourceFiles(const fs::path& root) {
    static const std::set<std::string> kSourceExtensions = {".h",   ".hh",  ".hpp", ".hxx", ".c",   ".cc", ".cpp",
                                                            ".cxx", ".inl", ".inc", ".ipp", ".tcc", ".def"};
    std::vector<std::string> files;
    for (const Layer& layer : kLayers) {
        if (!fs::is_directory(root / layer.folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer.folder)) {
            if (!entry.is_regular_file() || kSourceExtensions.count(entry.path().extension().string()) == 0) continue;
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
    if (include.name.empty())
        return include.file + ":" + std::to_string(include.line) +
               " includes what a macro names: the file it includes cannot be checked";
    const std::string where = include.file + ":" + std::to_string(include.line) + " includes " + include.name;
    if (!target.empty()) {
        const Layer* to = LayerOf(target);
        if (to == nullptr) return where + ": " + target + " is not part of a layer (the tests' or the tools' own)";
        if (to->rank > from->rank) return where + ": " + to->folder + " is a higher layer than " + from->folder;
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
    std::vector<std::string> toRead = SourceFiles(root);
    std::set<std::string> read(toRead.begin(), toRead.end());
    for (size_t i = 0; i < toRead.size(); ++i)
        for (const Include& include : ReadIncludes(root, toRead[i])) {
            const std::string target = include.name.empty() ? std::string() : Resolve(root, include);
            std::string fault = Fault(include, target);
            if (!fault.empty()) faults.push_back(fault);
            // A file of the layers included under any name is read as well.
            if (!target.empty() && LayerOf(target) != nullptr && read.insert(target).second) toRead.push_back(target);
        }
    std::sort(faults.begin(), faults.end());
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
        {{"core/a.cpp", 1, false, ""}, true},  // a macro's name
        {{"programs/kelo/front.cpp", 1, false, ""}, true},
        {{"core/a.cpp", 1, false, "tests/support/temp_dir.h"}, true},
        {{"programs/kelo/main.cpp", 1, false, "bench/bench_home.h"}, true},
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
        // Ways of writing an include that a reader of single lines misses.
        {"core/through_a_macro.cpp", "#define UI_HEADER \"ui/box_wnd.h\"\n#include UI_HEADER\n"},
        {"core/after_a_comment.cpp", "int a;\n/* the installer */ # include \"installer/unpack.h\"\n"},
        {"core/over_two_lines.cpp", "#include \\\n  \"installer/unpack.h\"\n"},
        {"core/commented_out.cpp", "// #include \"installer/unpack.h\"\n/*\n#include \"installer/unpack.h\"\n*/\n"
                                   "const char* s = \"/*\";\n#include \"down.h\"\n"},
        // A file of a usual name for included text is read whether or not a file
        // of the tree includes it (a build rule may).
        {"core/listed.inc", "#include \"installer/unpack.h\"\n"},
        // Included files of other names: one usual, one that only its includer names.
        {"core/rows.inc", "#include \"installer/unpack.h\"\n"},
        {"core/uses_rows.cpp", "#include \"rows.inc\"\n#include \"table.rows\"\n"},
        {"core/table.rows", "\n#include \"installer/unpack.h\"\n"},
        // The tests' own helpers are no part of the program.
        {"tests/support/temp_dir.h", "#pragma once\n"},
        {"core/test_seam.cpp", "#include \"tests/support/temp_dir.h\"\n"},
    };
    for (const auto& [name, text] : files) {
        kelo_test::MakeDirs((root / name).parent_path().string());
        ASSERT_TRUE(kelo_test::WriteFileBytes((root / name).string(), text)) << name;
    }
    const std::vector<std::string> faults = Faults(root);
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    const char* const expected[] = {"core/after_a_comment.cpp:2 includes installer/unpack.h",
                                    "core/listed.inc:1 includes installer/unpack.h",
                                    "core/over_two_lines.cpp:1 includes installer/unpack.h",
                                    "core/quoted_system_header.cpp:1 includes X11/Xlib.h",
                                    "core/rows.inc:1 includes installer/unpack.h",
                                    "core/table.rows:2 includes installer/unpack.h",
                                    "core/test_seam.cpp:1 includes tests/support/temp_dir.h",
                                    "core/through_a_macro.cpp:2 includes what a macro names",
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
