#pragma once
// Memo windows belong to the window layer, which installs the opener at start.

#include <functional>
#include <string>

class CApp;

// Opens a new memo window holding text and saves it in the user database.
using MemoOpener = std::function<void(CApp* app, const std::wstring& text)>;

void SetMemoOpener(MemoOpener opener);
// Opens the memo; false (and logged) when no opener is installed.
bool OpenMemoWithText(CApp* app, const std::wstring& text);
