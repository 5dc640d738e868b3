// Merging a defaults file with a user's settings file: the defaults decide the
// built-in items and everything not listed; the user's file brings its own items,
// the keyword and on/off state of built-in items and the settings the user chose.
// Applications always come from the defaults.
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "core/text_file.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"

void CSettings::MergeChannelMap(ChannelMap& target, const ChannelMap& source, bool keepOnlyKnown) {
    for (const auto& entry : source) {
        auto it = target.find(entry.first);
        if (it != target.end()) {
            it->second.prompt = entry.second.prompt;
            it->second.flag = entry.second.flag;
        } else if (!keepOnlyKnown) {
            target.emplace(entry.first, entry.second);
        }
    }
}

void CSettings::MergeIndexDirMap(IndexDirMap& target, const IndexDirMap& source) {
    for (const auto& entry : source) target.emplace(entry.first, entry.second);
}

namespace {

constexpr const wchar_t* kMergedChannelLists[] = {L"WEB_SHORT_DEFAULT", L"WEB_SHORT_USER", L"WEB_SITE_SHORT_DEFAULT",
                                                  L"WEB_SITE_SHORT_USER"};

}  // namespace

void CSettings::MergeUserInto(CSettings& base, const CSettings& user) {
    MergeChannelMap(base.webShortDefault, user.webShortDefault, true);
    MergeChannelMap(base.webShortUser, user.webShortUser, false);
    base.webShortUserSeq = user.webShortUserSeq;
    MergeChannelMap(base.siteShortDefault, user.siteShortDefault, true);
    MergeChannelMap(base.siteShortUser, user.siteShortUser, false);
    base.siteShortUserSeq = user.siteShortUserSeq;
    MergeIndexDirMap(base.indexDirs, user.indexDirs);
    base.indexDirSeq = user.indexDirSeq;

    for (const SettingKeyInfo& info : ScalarSettingKeys()) {
        if (!info.takenFromUserFile) continue;
        const std::wstring value = user.file.Get(info.key);
        if (value.empty()) continue;
        base.file.Set(info.key, value);
        if (std::wstring(info.key) == L"WEB_SHORT_CURRENT") base.webShortCurrent = value;
    }
    base.dirty = DIRTY_ALL;
}

void CSettings::MergeFiles(ISettingsHost* host, const std::wstring& defaultsPath, const std::wstring& userPath,
                           const std::wstring& outPath) {
    // Both files are read completely before the output (usually the user file
    // itself) is written.
    CSettings base(defaultsPath, host);
    if (base.file.Entries().empty()) {
        // Without its base the result would keep only the user's lists and chosen
        // settings, and it usually replaces the user's own file: that stays as it is.
        LogError((L"Settings not merged, the defaults file could not be read: " + win::ShownPath(defaultsPath)).c_str());
        return;
    }
    CSettings user(userPath, host);
    // A user file that cannot be read (no text: a damaged download, an edit in
    // another encoding; a named pipe; far too large) could never be saved over, and the store would run without settings: its
    // bytes are kept under another name and the merge makes the file again.
    if (user.file.Damaged()) KeepDamagedFileAside(userPath);
    MergeUserInto(base, user);
    base.SaveAll(outPath);
}

bool CSettings::MergeText(ISettingsHost* host, const std::wstring& defaultsPath, const std::string& userText,
                          const std::wstring& outPath) {
    std::wstring text;
    if (!win::CrtToWide(userText, text)) {
        LogError((L"Settings text is not valid text, the user's file is kept: " + win::ShownPath(outPath)).c_str());
        return false;
    }
    CSettings base(defaultsPath, host);
    if (base.file.Entries().empty()) {
        LogError((L"Settings not merged, the defaults file could not be read: " + win::ShownPath(defaultsPath)).c_str());
        return false;
    }
    // The server's text brings the user's choices; lists it leaves out come from
    // the defaults, as they would from a user file without them.
    CSettings user;
    user.host = host;
    user.file.ParseLines(SplitLines(text));
    int* userSeqs[] = {&user.webShortDefaultSeq, &user.webShortUserSeq, &user.siteShortDefaultSeq,
                       &user.siteShortUserSeq};
    ChannelMap* userLists[] = {&user.webShortDefault, &user.webShortUser, &user.siteShortDefault,
                               &user.siteShortUser};
    const int kinds[] = {ITEM_KIND_WEB_DEFAULT, ITEM_KIND_WEB_USER, ITEM_KIND_SITE_DEFAULT, ITEM_KIND_SITE_USER};
    for (size_t i = 0; i < 4; ++i) {
        if (user.file.Has(kMergedChannelLists[i]))
            user.LoadChannelArray(*userSeqs[i], kMergedChannelLists[i], user.file, kinds[i], *userLists[i]);
    }
    if (user.file.Has(L"INDEX_DIRS")) user.LoadIndexDirArray(user.indexDirSeq, user.file, user.indexDirs);
    MergeUserInto(base, user);
    return base.SaveAll(outPath);
}
