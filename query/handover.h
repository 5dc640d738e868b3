#pragma once
// Handing data to the box: messages through the application's sender, bulky data
// through the id table.

#include <memory>
#include <string>

#include "platform/win32/types.h"
#include "query/result_entry.h"

class CApp;

// A synchronous send to the box; false when there is no box.
bool SendToBox(CApp* app, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Stores rows (taking them over) in the id table; the id, or -1 when nothing was stored.
win::WPARAM HandOverRows(CApp* app, ResultList* rows);
// Stores a heap copy of text in the id table; the id, or -1 when no copy was made.
win::LPARAM HandOverText(CApp* app, const std::wstring& text);

// What the receiving window reads back while it handles the message: null when
// the id holds nothing (or something else).
std::shared_ptr<ResultList> FindHandedRows(CApp* app, win::LPARAM id);
std::shared_ptr<std::wstring> FindHandedText(CApp* app, win::LPARAM id);
