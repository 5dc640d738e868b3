#pragma once
// The local program and file search's worker start, and the picture of a row
// found on this machine that has none of its own.

#include <string>

#include "platform/win32/windows.h"

class CApp;
class CSearchService;

// Starts LocalSearchThread for word with the box's stamp; number is the search's
// place in the order of searches (CSearchService::LatestSearch).
void StartLocalSearch(CApp* app, CSearchService& service, const std::wstring& word, int stamp, unsigned number);

// Reads the search folders' listings and entries once on a worker, so that the
// first search finds them kept.
void StartFolderWarmUp(CApp* app, CSearchService& service);

// The program's own icon (resource 128) at the system's large-icon size.
win::HICON LoadDefaultRowIcon();
