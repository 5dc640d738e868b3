// The rules of the item editor's fields, apart from its window: the prompt as it is
// stored and checked, and the records it builds.
#pragma once

#include <string>

#include "core/info.h"

class CApp;

// The prompt as stored: the placeholder counts as nothing, then lower-cased and
// stripped of blanks at both ends.
std::wstring NormaliseItemPrompt(const std::wstring& typed);

// The note that refuses the fields, or empty when they may be stored. ownId is the
// item being modified (empty when adding); address is null when its field is hidden.
std::wstring CheckItemFields(CApp* app, int kind, const std::wstring& typedPrompt, const std::wstring& ownId,
                             const std::wstring* address);

// The new record of the add form (kinds 0x100 and 0x400 a channel, 0x200 a program).
channel_info NewChannelRecord(int kind, const std::wstring& name, const std::wstring& prompt,
                              const std::wstring& address, const std::wstring& abstract);
app_info NewAppRecord(const std::wstring& name, const std::wstring& prompt, const std::wstring& locate,
                      const std::wstring& abstract);
