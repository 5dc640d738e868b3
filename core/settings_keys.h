#pragma once
// The keys of a settings file: every scalar setting with its type, and the keys
// that hold item lists. The shipped defaults carry every one of them, because the
// setters only change keys a file already has.
#include <vector>

enum class SettingType { Bool, Int, Text };

struct SettingKeyInfo {
    const wchar_t* key;
    SettingType type;
    // The merge of a defaults file with a user file takes this key from the user
    // file when the user file has a value for it.
    bool takenFromUserFile;
};

// The scalar keys: those of the settings table, then the settings of the
// installation (addresses and keys of outside services).
const std::vector<SettingKeyInfo>& ScalarSettingKeys();

// The keys whose values are item lists (JSON texts).
const std::vector<const wchar_t*>& ItemListKeys();
