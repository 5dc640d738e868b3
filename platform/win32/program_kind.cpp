#include "platform/win32/program_kind.h"

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/file_read.h"

namespace win {

namespace {

// What the kernel reads of a file to know its kind; a "#!" line ends within it.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kShebangBytes = 256;
// Interpreters that are scripts themselves, as deep as the kernel follows them.
constexpr int kMaxInterpreterDepth = 4;

bool ReadHead(const std::string& path, std::string& head) {
    return ReadRegularLinuxFileHead(path, kHeadBytes, head) == FileReadStatus::Ok;
}

// This program's own header: an executable of the same kind runs beside it.
const ElfW(Ehdr) * OwnHeader() {
    static const ElfW(Ehdr)* const own = [] {
        static ElfW(Ehdr) header{};
        std::string head;
        if (!ReadHead("/proc/self/exe", head) || head.size() < sizeof header) return static_cast<ElfW(Ehdr)*>(nullptr);
        std::memcpy(&header, head.data(), sizeof header);
        return &header;
    }();
    return own;
}

bool IsRunnableElf(const std::string& head) {
    const ElfW(Ehdr)* own = OwnHeader();
    ElfW(Ehdr) header;
    if (own == nullptr || head.size() < sizeof header) return false;
    std::memcpy(&header, head.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header.e_ident[EI_DATA] != own->e_ident[EI_DATA] ||
        header.e_machine != own->e_machine || (header.e_type != ET_EXEC && header.e_type != ET_DYN))
        return false;
    // The loader it names must be there; program headers beyond what was read
    // are not looked at (the kernel has the last word then).
    if (header.e_phentsize != sizeof(ElfW(Phdr))) return false;
    for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
        const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * sizeof(ElfW(Phdr));
        if (header.e_phoff > head.size() || at + sizeof(ElfW(Phdr)) > head.size()) break;
        ElfW(Phdr) program;
        std::memcpy(&program, head.data() + at, sizeof program);
        if (program.p_type != PT_INTERP) continue;
        if (program.p_offset >= head.size() || program.p_filesz == 0) break;
        const std::size_t size = static_cast<std::size_t>(program.p_filesz);
        std::string loader = head.substr(static_cast<std::size_t>(program.p_offset), size);
        loader = loader.substr(0, loader.find('\0'));
        struct stat st;
        return !loader.empty() && stat(loader.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    return true;
}

// The interpreter a "#!" line names, empty when the line names none.
std::string InterpreterOf(const std::string& head) {
    std::size_t at = 2;
    const std::size_t end = std::min(head.size(), kShebangBytes);
    while (at < end && (head[at] == ' ' || head[at] == '\t')) ++at;
    std::size_t stop = at;
    while (stop < end && head[stop] != ' ' && head[stop] != '\t' && head[stop] != '\n' && head[stop] != '\0') ++stop;
    // A name cut off by the end of what the kernel reads is not the one written.
    if (stop == kShebangBytes) return std::string();
    return head.substr(at, stop - at);
}

bool IsRunnableAt(const std::string& path, int depth) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    std::string head;
    if (!ReadHead(path, head)) return false;
    if (head.compare(0, SELFMAG, ELFMAG) == 0) return IsRunnableElf(head);
    if (head.compare(0, 2, "#!") == 0) {
        const std::string interpreter = InterpreterOf(head);
        return depth < kMaxInterpreterDepth && !interpreter.empty() && IsRunnableAt(interpreter, depth + 1);
    }
    return false;
}

}  // namespace

bool IsRunnableProgram(const std::string& path) { return IsRunnableAt(path, 0); }

}  // namespace win
