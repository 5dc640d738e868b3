#include "query/file_score.h"

#include "core/file_search.h"
#include "core/string_utils.h"
#include "platform/win32/shell_links.h"

namespace {

constexpr size_t kSlot = 5;
constexpr size_t kMaxInitials = 10;
const wchar_t kUninstallZh[] = L"卸载";
const wchar_t kUninstallEn[] = L"uninstall";
const wchar_t kEntryExtension[] = L".desktop";

bool IsPieceBreak(wchar_t c) { return c == L' ' || c == L'\t'; }

// The first characters of the blank-separated pieces of base, at most ten.
std::wstring InitialsOf(const std::wstring& base) {
    std::wstring initials;
    bool atStart = true;
    for (wchar_t c : base) {
        if (IsPieceBreak(c)) {
            atStart = true;
        } else if (atStart) {
            initials.push_back(c);
            atStart = false;
            if (initials.size() == kMaxInitials) break;
        }
    }
    return initials;
}

bool EndsWith(const std::wstring& text, const wchar_t* tail) {
    const std::wstring t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    std::wstring path = folder;
    // A searched entry may still carry its pattern ("folder\*.lnk").
    if (path.find(L'*') != std::wstring::npos) {
        const size_t slash = path.find_last_of(L'\\');
        path.erase(slash == std::wstring::npos ? 0 : slash);
    }
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
    return path + name;
}

}  // namespace

void AddWantedExtension(std::wstring& wanted, const std::wstring& extension) {
    if (extension.empty() || wanted.find(extension) != std::wstring::npos) return;
    wanted += extension;
    wanted.append(kSlot - extension.size() % kSlot, L' ');
}

float ScoreLoweredName(const std::wstring& n, size_t folderLength, const FileScoreContext& context) {
    // A shallow folder wins over a deep one with the same match: the depth only
    // breaks ties between equal positions, so it is a fraction.
    const float depth = static_cast<float>(folderLength) / 100.0f;
    const size_t dot = n.find(L'.');
    const std::wstring base = dot == std::wstring::npos ? n : n.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? n : n.substr(dot + 1);
    const std::wstring& wanted = context.wanted ? *context.wanted : std::wstring();
    const size_t slot = wanted.find(extension);
    if (slot == std::wstring::npos || slot % kSlot != 0) return FILE_SCORE_REJECT + depth;

    const std::wstring& w = context.word;
    for (const wchar_t* veto : {kUninstallZh, kUninstallEn}) {
        if (base.find(veto) != std::wstring::npos && w.find(veto) == std::wstring::npos) return FILE_SCORE_REJECT;
    }
    if (w.empty() || static_cast<unsigned>(w[0]) < 128) {
        const size_t at = InitialsOf(base).find(w);
        if (at != std::wstring::npos) return static_cast<float>(at) + depth;
    }
    const size_t at = base.find(w);
    return (at == std::wstring::npos ? FILE_SCORE_REJECT : static_cast<float>(at)) + depth;
}

float ScoreFileName(const std::wstring& name, const std::wstring& folder, void* context) {
    if (!context) return FILE_SCORE_REJECT;
    const auto& score = *static_cast<const FileScoreContext*>(context);
    const std::wstring lowered = ToLowerCopy(name);
    float best = ScoreLoweredName(lowered, folder.size(), score);
    if (!score.entries || !EndsWith(lowered, kEntryExtension)) return best;
    const DesktopEntryFacts facts = score.entries->Facts(JoinFolder(folder, name));
    // An entry that menus leave out is no program for the user.
    if (!facts.listed) return FILE_SCORE_REJECT;
    for (const std::wstring& text : facts.names) {
        const float byName = ScoreLoweredName(text + kEntryExtension, folder.size(), score);
        if (byName < best) best = byName;
    }
    return best;
}

namespace {

// A name scored as a file name of its own: dots in it ("Office 7.4") would cut
// it at the wrong place.
std::wstring MatchText(const std::wstring& text) {
    std::wstring out = ToLowerCopy(text);
    for (wchar_t& c : out) {
        if (c == L'.') c = L' ';
    }
    return out;
}

}  // namespace

DesktopEntryFacts ReadDesktopEntryFacts(const std::wstring& path) {
    DesktopEntryFacts facts;
    win::ShellLink entry;
    if (win::FAILED(entry.Load(path.c_str()))) return facts;
    facts.trusted = entry.Trusted();
    facts.listed = !entry.HiddenFromMenus() && !entry.Masked() && !entry.ProgramMissing() && !entry.Name().empty();
    // What an untrusted file claims to be is not shown: it is listed as the file
    // it is.
    if (!facts.trusted) return facts;
    facts.shown = entry.Name();
    for (const std::wstring* text : {&entry.Name(), &entry.PlainName(), &entry.GenericName()}) {
        if (!text->empty()) facts.names.push_back(MatchText(*text));
    }
    std::wstring keyword;
    for (const wchar_t c : entry.Keywords() + L";") {
        if (c != L';') {
            keyword.push_back(c);
            continue;
        }
        if (!keyword.empty()) facts.names.push_back(MatchText(keyword));
        keyword.clear();
    }
    return facts;
}

std::wstring DesktopEntryCommand(const std::wstring& path) {
    win::ShellLink entry;
    if (win::FAILED(entry.Load(path.c_str()))) return std::wstring();
    return entry.CommandLine();
}
