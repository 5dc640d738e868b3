/*
 * Builds the in-memory settings that the query tests run against. Literal definitions become
 * channel and program records filed by id in the settings' lists, and the prompt indexes are then
 * derived from those lists. The order matters: filing a record does not touch an index, so a test
 * that adds or erases records afterwards has to rebuild the indexes itself.
 */
#include "query_fixture.h"

void AddChannel(ChannelMap& list, int kind, const ChannelDef& def) {
    channel_info channel;
    channel.id = def.id;
    channel.prompt = def.prompt;
    channel.name = def.name;
    channel.class_ = def.className;
    channel.api = def.api;
    channel.args = def.args;
    channel.flag = def.flag;
    channel.kind = kind;
    // Filing by id means a second definition with the same id replaces the first.
    list[channel.id] = channel;
}

void AddProgram(CSettings& settings, const wchar_t* id, const wchar_t* prompt, const wchar_t* locate,
                const wchar_t* flag) {
    app_info program;
    program.id = id;
    program.prompt = prompt;
    // The prompt doubles as the shown name, since callers pass only one of them.
    program.name = prompt;
    program.locate = locate;
    program.flag = flag;
    program.kind = ITEM_KIND_APP_USER;
    settings.appUser[program.id] = program;
}

void RebuildPromptIndexes(CSettings& settings) {
    // Several lists feed one index, so it is emptied once, before the first of them; otherwise
    // prompts of channels erased from a list would stay findable.
    settings.webShortPromptIndex.clear();
    CSettings::BuildChannelPromptIndex(settings.webShortDefault, settings.webShortPromptIndex);
    CSettings::BuildChannelPromptIndex(settings.webShortUser, settings.webShortPromptIndex);
    CSettings::BuildChannelPromptIndex(settings.pluginChannels, settings.webShortPromptIndex);
    settings.siteShortPromptIndex.clear();
    CSettings::BuildChannelPromptIndex(settings.siteShortDefault, settings.siteShortPromptIndex);
    CSettings::BuildChannelPromptIndex(settings.siteShortUser, settings.siteShortPromptIndex);
    settings.appPromptIndex.clear();
    CSettings::BuildAppPromptIndex(settings.appDefault, settings.appPromptIndex);
    CSettings::BuildAppPromptIndex(settings.appUser, settings.appPromptIndex);
}

void FillQuerySettings(CSettings& settings) {
    const ChannelDef defaults[] = {
        {L"WS_D_1", L"bd", L"百度", L"Baidu", L"", L"", L"1"},
        {L"WS_D_2", L"gg", L"谷歌", L"Google", L"", L"", L"0"},
        {L"WS_D_3", L"fav", L"收藏", L"WebCustom", L"", L"website", L"1"},
        {L"WS_D_4", L"sw", L"软件", L"WebCustom", L"", L"software", L"1"},
        {L"WS_D_5", L"js", L"计算器", L"WebCustom", L"", L"calc", L"1"},
        {L"WS_D_6", L"bj", L"便签", L"WebCustom", L"", L"note", L"1"},
        {L"WS_D_7", L"fy", L"翻译", L"WebCustom", L"", L"trans-en", L"1"},
        {L"WS_D_8", L"tq", L"天气", L"WebCustom", L"", L"weather", L"1"},
        {L"WS_D_9", L"gp", L"股票", L"WebCustom", L"", L"stock", L"1"},
        {L"WS_D_10", L"ax", L"alexa", L"WebCustom", L"http://rank.example/?q=%1", L"", L"1"},
    };
    for (const ChannelDef& def : defaults) AddChannel(settings.webShortDefault, ITEM_KIND_WEB_DEFAULT, def);
    // "-%" escapes the percent signs of the encoded query again: "a&b" becomes "a%26b", then goes
    // out as "a%2526b".
    AddChannel(settings.webShortUser, ITEM_KIND_WEB_USER,
               {L"WS_U_1", L"pct", L"escaped", L"WebCustom", L"http://pct.example/s?q=%1", L"-%", L"1"});
    // The "&x=1" behind the placeholder shows that the rest of the address is kept even when
    // nothing replaces %1.
    AddChannel(settings.webShortUser, ITEM_KIND_WEB_USER,
               {L"WS_U_2", L"big", L"big5 site", L"WebCustom", L"http://big.example/s?q=%1&x=1", L"-charset=big5",
                L"1"});
    // With both options the query is sent as GBK bytes escaped once: "中文" gives "%D6%D0%CE%C4".
    AddChannel(settings.pluginChannels, ITEM_KIND_PLUGIN,
               {L"PL_1", L"gbk", L"gbk site", L"WebCustom", L"http://gbk.example/s?q=%1", L"-% -charset=gbk", L"1"});
    AddChannel(settings.siteShortUser, ITEM_KIND_SITE_USER,
               {L"SS_U_1", L"site", L"a site", L"", L"http://site.com/", L"", L"1"});
    AddChannel(settings.siteShortDefault, ITEM_KIND_SITE_DEFAULT,
               {L"SS_D_1", L"off", L"a switched-off site", L"", L"http://off.example/", L"", L"0"});
    AddProgram(settings, L"APP_U_1", L"notepad", L"c:\\windows\\notepad.exe");
    settings.webShortCurrent = L"WS_D_1";
    // Has to stay last, after every list is filled.
    RebuildPromptIndexes(settings);
}
