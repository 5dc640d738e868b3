#pragma once
// A settings store with the channels, site shortcuts and programs that the query
// tests run against.

#include <string>

#include "core/settings.h"

struct ChannelDef {
    const wchar_t* id;
    const wchar_t* prompt;
    const wchar_t* name;
    const wchar_t* className;
    const wchar_t* api;
    const wchar_t* args;
    const wchar_t* flag;
};

// Files a channel into list (kind as the loaders give it).
void AddChannel(ChannelMap& list, int kind, const ChannelDef& def);
// Files a program.
void AddProgram(CSettings& settings, const wchar_t* id, const wchar_t* prompt, const wchar_t* locate,
                const wchar_t* flag = L"1");
// Rebuilds the three prompt indexes from the lists.
void RebuildPromptIndexes(CSettings& settings);

// Web channels: bd (Baidu, enabled), gg (Google, disabled), gbk (a plug-in in
// "gbk" with "-charset=gbk"), pct (a user channel with "-%"), big (charset big5),
// fav ("website"), sw ("software"), js ("calc"), bj ("note"), fy ("trans-en"),
// tq ("weather"), gp ("stock"), alexa (named "alexa"); the current channel is bd
// (id WS_D_1). Site shortcut: "http://site.com/" (user list). Program: notepad.
void FillQuerySettings(CSettings& settings);
