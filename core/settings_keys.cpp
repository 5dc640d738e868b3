/*
 * Supplies the fixed key tables of the settings file as data, with no file access of its own.
 * MergeUserInto walks the scalar table to decide which values of a user's file replace those of
 * the defaults.
 */
#include "core/settings_keys.h"

const std::vector<SettingKeyInfo>& ScalarSettingKeys() {
    // Built on the first call and shared by reference afterwards. The third field steers the
    // merge: with true, a non-empty user value wins, so a user's SHORT_KEY replaces the default
    // one; with false, as for SERVER_ADDRESS, the value of the defaults file stays whatever the
    // user's file holds. A scalar key left out here is not carried over either.
    static const std::vector<SettingKeyInfo> keys = {
        {L"AUTO_START", SettingType::Bool, true},
        {L"AUTO_UPDATE", SettingType::Bool, true},
        {L"HIDE_PER_TIME", SettingType::Bool, true},
        {L"BOX_IMG_SHOW", SettingType::Bool, true},
        {L"WEB_SITE_ADD_NOTICE", SettingType::Bool, true},
        {L"BOX_BORDERWIDTH", SettingType::Int, true},
        {L"BOX_BORDER_COLOR", SettingType::Int, true},
        {L"BOX_TRANSPARENT", SettingType::Int, true},
        {L"BOX_SIZE_TOP", SettingType::Int, true},
        {L"BOX_SIZE_LEFT", SettingType::Int, true},
        {L"BOX_SIZE_WIDTH", SettingType::Int, true},
        {L"BOX_SIZE_HEIGHT", SettingType::Int, true},
        {L"USERSETTING_SIZE_TOP", SettingType::Int, true},
        {L"USERSETTING_SIZE_LEFT", SettingType::Int, true},
        {L"SHORT_KEY", SettingType::Int, true},
        {L"FIRST_PROMPT", SettingType::Int, true},
        {L"CURSETTINGVER", SettingType::Int, true},
        {L"ISDEFAULT_MAIN_PAGE", SettingType::Int, true},
        {L"BOX_MAIN_PAGE", SettingType::Text, true},
        {L"BOX_STATIC_MAIN_PAGE", SettingType::Text, false},
        {L"WEB_SHORT_CURRENT", SettingType::Text, true},
        {L"DEFAULT_DOWNLOAD_POSITION", SettingType::Text, false},
        // Settings of the installation: addresses and keys of outside services.
        {L"PUBLIC_ADDRESS_PAGE", SettingType::Text, false},
        {L"SERVER_ADDRESS", SettingType::Text, false},
        {L"SUGGEST_TAOBAO_HOST", SettingType::Text, false},
        {L"SUGGEST_BAIDU_HOST", SettingType::Text, false},
        {L"SUGGEST_ZHIHU_HOST", SettingType::Text, false},
        {L"SUGGEST_MUSIC_HOST", SettingType::Text, false},
        {L"TRANSLATE_HOST", SettingType::Text, false},
        {L"TRANSLATE_CLIENT_ID", SettingType::Text, false},
        {L"API_STORE_HOST", SettingType::Text, false},
        {L"API_STORE_KEY", SettingType::Text, false},
    };
    return keys;
}

const std::vector<const wchar_t*>& ItemListKeys() {
    // Listing a key here does not make it merge: MergeUserInto handles the channel lists and index
    // folders by member. Keep the comma between entries, since adjacent literals would join into
    // one key.
    static const std::vector<const wchar_t*> keys = {
        L"WEB_SHORT_DEFAULT",  L"WEB_SHORT_USER",   L"WEB_SITE_SHORT_DEFAULT", L"WEB_SITE_SHORT_USER",
        L"APP_SETTING_DEFAULT", L"APP_SETTING_USER", L"DEFAULT_DOWNLOAD_URL",   L"INDEX_DIRS",
    };
    return keys;
}
